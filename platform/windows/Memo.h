#pragma once
// The multi-line editor (the system's EDIT class) and its line view. The
// editor holds UTF-16 with CR LF line breaks; its line view `Lines` gives the
// commands the same text as bytes, UTF-8 with CR LF, as on every system.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/windows/Control.h"
#include "text/Strings.h"
#include "text/TextBuffer.h"

// The longest text, in bytes, that a load may hand the editor. Past it the
// load fails with EInvalidOperation and the editor keeps its text.
inline constexpr std::size_t kMemoCapacity = 32u * 1024u * 1024u;

class TMemo;

// The editor's text seen as a byte string, read and written at each call.
class MemoTextBuffer final : public TextBuffer {
public:
  explicit MemoTextBuffer(TMemo& editor) : editor_(editor) {}

  std::string Text() const override;
  void SetText(std::string bytes) override;
  void LoadText(std::string bytes) override;
  void LoadTextAsOneEdit(std::string bytes) override;
  void BeginUpdate() override;
  void EndUpdate() override;

private:
  TMemo& editor_;
  int updateDepth_ = 0;
};

namespace detail {
// Holds the buffer so that it is built before the TStrings that refers to it.
struct MemoBufferHolder {
  explicit MemoBufferHolder(TMemo& editor) : buffer(editor) {}
  MemoTextBuffer buffer;
};
}  // namespace detail

class TMemoStrings : private detail::MemoBufferHolder, public TStrings {
public:
  explicit TMemoStrings(TMemo& editor) : detail::MemoBufferHolder(editor), TStrings(buffer) {}
};

class TMemo : public TControl {
public:
  explicit TMemo(TControl* parent = nullptr);
  ~TMemo() override;

  TMemoStrings* Lines;

  // A read-only editor refuses typing, pasting and undo; its text can still
  // be selected, scrolled and copied.
  void SetReadOnly(bool readOnly);
  bool ReadOnly() const { return readOnly_; }

  // The context menu's own entries, after the editor's.
  void SetMenuEntries(std::vector<TMenuEntry> entries) { menuEntries_ = std::move(entries); }
  // Opens the context menu at `screenX`, `screenY`, or at the caret when
  // both are -1 (the Menu key, Shift+F10), and does what is chosen.
  void ShowMenu(int screenX, int screenY);

  void CreateHandle(void* parent, const TBounds& bounds, int id, void* font) override;

private:
  std::unique_ptr<TMemoStrings> lines_;
  bool readOnly_ = false;
  void* label_ = nullptr;  // the hidden label that names the editor
  std::vector<TMenuEntry> menuEntries_;
};
