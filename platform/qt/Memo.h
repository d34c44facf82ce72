#pragma once
// The multi-line editor and its line view. The editor shows characters; its
// line view `Lines` gives the commands the same text as bytes, reading and
// changing the editor's own document at the moment of each call.

#include <QPlainTextEdit>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/Shortcuts.h"
#include "text/Strings.h"
#include "text/TextBuffer.h"

// The longest text, in bytes, that a load may hand the editor. Past it the
// load fails with EInvalidOperation and the editor keeps its text. Measured
// (bench_platform_capacity): a text of this size in ordinary lines loads in
// about 3 s, takes about 330 MB, and typing and scrolling in it stay
// immediate; at twice the size the load takes twice as long and the memory
// grows past half a gigabyte.
inline constexpr std::size_t kMemoCapacity = 32u * 1024u * 1024u;

// The editor's document seen as a byte string. The bytes of the document are
// kept from one call to the next until the document changes, so a command
// that reads, edits, saves and reads the text again turns the editor's
// characters into bytes at most once. The edits a command makes (a line put
// in front or taken away, a load) keep them up to date without reading the
// document again; any other change (typing, undo) drops them.
class MemoTextBuffer final : public TextBuffer {
public:
  explicit MemoTextBuffer(QPlainTextEdit& editor);
  ~MemoTextBuffer() override;
  MemoTextBuffer(const MemoTextBuffer&) = delete;
  MemoTextBuffer& operator=(const MemoTextBuffer&) = delete;

  std::string Text() const override;
  void SetText(std::string bytes) override;
  void LoadText(std::string bytes) override;
  void LoadTextAsOneEdit(std::string bytes) override;
  void BeginUpdate() override;
  void EndUpdate() override;

private:
  const std::string& Bytes() const;
  void Remember(std::string bytes);
  bool InsertInFront(std::string_view bytes, std::string_view now);
  bool RemoveFromFront(std::string_view bytes, std::string_view now);

  QPlainTextEdit& editor_;
  QMetaObject::Connection watch_;
  // What the document stands for, valid while `known_`.
  mutable std::string bytes_;
  mutable bool known_ = false;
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

  // The context menu's own entries, after the editor's.
  void SetMenuEntries(std::vector<TMenuEntry> entries);

protected:
  // The frame shows the focus: a ring in place of the frame while the editor
  // has the keyboard focus, not only the caret.
  bool event(QEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  void ShowMenu(const QPoint& position);

  std::unique_ptr<TMemoStrings> lines_;
  std::vector<TMenuEntry> menuEntries_;
};
