#pragma once
// Where the editor text lives. The line operations (TStrings) work on any
// TextBuffer: a plain byte string in tests and tools, the on-screen editor in
// the program.

#include <string>
#include <string_view>
#include <utility>

class TextBuffer {
public:
  virtual ~TextBuffer() = default;

  // The whole text as bytes; line breaks are CR LF.
  virtual std::string Text() const = 0;
  // Replaces the whole text with `bytes`, taken over (a buffer may keep
  // them). `bytes` holds no NUL. Throws EInvalidOperation
  // when the text is larger than the buffer can take; the text is then unchanged.
  virtual void SetText(std::string bytes) = 0;
  // Replaces the whole text as a load does: a text equal to the current one
  // leaves the buffer untouched (an editor keeps its caret, selection and
  // scroll position); any other is put in at once. Throws as SetText does.
  // Buffers that can tell an unequal text without reading themselves whole
  // override it. Takes the bytes over, so a buffer may keep them.
  virtual void LoadText(std::string bytes) {
    if (Text() != bytes) SetText(std::move(bytes));
  }
  // As LoadText, but an editor takes the new text as one edit that its undo
  // takes back (LoadText may leave nothing to undo).
  virtual void LoadTextAsOneEdit(std::string bytes) { LoadText(std::move(bytes)); }
  // Redrawing is stopped around a load so the editor paints once.
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}
};

// The text as a plain byte string, with no capacity limit of its own.
class StringBuffer final : public TextBuffer {
public:
  StringBuffer() = default;
  explicit StringBuffer(std::string text) : text_(std::move(text)) {}
  std::string Text() const override { return text_; }
  void SetText(std::string bytes) override { text_ = std::move(bytes); }
  void LoadText(std::string bytes) override {
    if (text_ != bytes) text_ = std::move(bytes);
  }

private:
  std::string text_;
};
