#pragma once
// The multi-line editor and its line view. The editor shows characters; its
// line view `Lines` gives the commands the same text as bytes, reading and
// changing the editor's own document at the moment of each call.

#include <QPlainTextEdit>
#include <cstddef>
#include <memory>

#include "text/Strings.h"
#include "text/TextBuffer.h"

// The longest text, in bytes, that a load may hand the editor. Past it the
// load fails with EInvalidOperation and the editor keeps its text. Measured
// (bench_platform_capacity): a text of this size in ordinary lines loads in
// about 3 s, takes about 330 MB, and typing and scrolling in it stay
// immediate; at twice the size the load takes twice as long and the memory
// grows past half a gigabyte.
inline constexpr std::size_t kMemoCapacity = 32u * 1024u * 1024u;

// The editor's document seen as a byte string.
class MemoTextBuffer final : public TextBuffer {
public:
  explicit MemoTextBuffer(QPlainTextEdit& editor) : editor_(editor) {}

  std::string Text() const override;
  void SetText(std::string_view bytes) override;
  void LoadText(std::string_view bytes) override;
  void BeginUpdate() override;
  void EndUpdate() override;

private:
  bool InsertInFront(const QString& newText, const QString& oldText);
  bool RemoveFromFront(const QString& newText, const QString& oldText);

  QPlainTextEdit& editor_;
  int updateDepth_ = 0;
};

namespace detail {
// Holds the buffer so that it is built before the TStrings that refers to it.
struct MemoBufferHolder {
  explicit MemoBufferHolder(QPlainTextEdit& editor) : buffer(editor) {}
  MemoTextBuffer buffer;
};
} // namespace detail

class TMemoStrings : private detail::MemoBufferHolder, public TStrings {
public:
  explicit TMemoStrings(QPlainTextEdit& editor)
      : detail::MemoBufferHolder(editor), TStrings(buffer) {}
};

class TMemo : public QPlainTextEdit {
  Q_OBJECT
public:
  explicit TMemo(QWidget* parent = nullptr);
  ~TMemo() override;

  TMemoStrings* Lines;

protected:
  // The frame shows the focus: a ring in place of the frame while the editor
  // has the keyboard focus, not only the caret.
  bool event(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  std::unique_ptr<TMemoStrings> lines_;
};
