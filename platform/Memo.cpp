#include "platform/Memo.h"

#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/EditorText.h"
#include "platform/FocusMark.h"
#include "text/Exceptions.h"

namespace {

constexpr QChar kParagraphSeparator(0x2029);
constexpr std::string_view kLineBreak = "\r\n";

// Runs `edit` on the document without entering it in the undo history. Qt
// empties the history when undo is switched off: the positions it holds
// would no longer match the text.
template <typename Edit>
void EditOutsideUndo(QTextDocument& document, Edit&& edit) {
  const bool undoWasOn = document.isUndoRedoEnabled();
  document.setUndoRedoEnabled(false);
  edit();
  document.setUndoRedoEnabled(undoWasOn);
}

// Whether the document stands for exactly `bytes`. Read a paragraph at a
// time, since a copy of a large document costs as much as a good part of a
// load: a text that differs is mostly told apart by its size or its first
// paragraph.
bool DocumentHolds(const QTextDocument& document, std::string_view bytes) {
  const auto units = static_cast<std::size_t>(document.characterCount() - 1);
  if (!EditorTextMayMatchSize(units, bytes.size())) return false;
  for (QTextBlock block = document.begin();;) {
    const std::size_t matched = MatchEditorText(block.text(), bytes);
    if (matched == std::string_view::npos) return false;
    bytes.remove_prefix(matched);
    block = block.next();
    if (!block.isValid()) return bytes.empty();
    if (!bytes.starts_with(kLineBreak)) return false;
    bytes.remove_prefix(kLineBreak.size());
  }
}

} // namespace

std::string MemoTextBuffer::Text() const {
  return EditorTextToBytes(editor_.document()->toRawText());
}

// A line put in front of the text, or the first line taken away, is done as
// that one edit, so the rest of the text keeps its layout; anything else
// replaces the whole document at once.
void MemoTextBuffer::SetText(std::string_view bytes) {
  if (bytes.size() > kMemoCapacity) throw EInvalidOperation();
  const QString newText = BytesToEditorText(bytes);
  const QString oldText = editor_.document()->toRawText();
  if (newText == oldText) return;
  if (InsertInFront(newText, oldText) || RemoveFromFront(newText, oldText)) return;
  editor_.setPlainText(newText);
}

// A load hands the editor the whole new text at once, converted once: it is
// never taken for an edit at the front, and the document is read back only
// as far as telling an equal text apart needs.
void MemoTextBuffer::LoadText(std::string_view bytes) {
  const QTextDocument& document = *editor_.document();
  if (DocumentHolds(document, bytes)) return;
  if (bytes.size() > kMemoCapacity) throw EInvalidOperation();
  const QString newText = BytesToEditorText(bytes);
  // After a lead byte a lone CR or LF survives the load, which the editor
  // can only hold as a full break: the text may show as it already does.
  if (newText.size() == document.characterCount() - 1 && newText == document.toRawText())
    return;
  editor_.setPlainText(newText);
}

bool MemoTextBuffer::InsertInFront(const QString& newText, const QString& oldText) {
  const qsizetype added = newText.size() - oldText.size();
  if (added <= 0 || newText[added - 1] != kParagraphSeparator ||
      QStringView(newText).sliced(added) != oldText)
    return false;
  QTextDocument& document = *editor_.document();
  EditOutsideUndo(document, [&] {
    QTextCursor cursor(&document);
    cursor.insertText(newText.first(added));
  });
  return true;
}

bool MemoTextBuffer::RemoveFromFront(const QString& newText, const QString& oldText) {
  const qsizetype removed = oldText.size() - newText.size();
  if (removed <= 0 || (!newText.isEmpty() && oldText[removed - 1] != kParagraphSeparator) ||
      QStringView(oldText).sliced(removed) != newText)
    return false;
  QTextDocument& document = *editor_.document();
  EditOutsideUndo(document, [&] {
    QTextCursor cursor(&document);
    cursor.setPosition(static_cast<int>(removed), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  });
  return true;
}

void MemoTextBuffer::BeginUpdate() {
  if (updateDepth_++ == 0) editor_.setUpdatesEnabled(false);
}

void MemoTextBuffer::EndUpdate() {
  if (updateDepth_ == 0 || --updateDepth_ != 0) return;
  editor_.setUpdatesEnabled(true);
  editor_.viewport()->update();
}

TMemo::TMemo(QWidget* parent)
    : QPlainTextEdit(parent), lines_(std::make_unique<TMemoStrings>(*this)) {
  Lines = lines_.get();
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setTabChangesFocus(true);
  setFocusPolicy(Qt::StrongFocus);
  // A sunken frame two pixels wide: wide enough to carry the focus ring
  // without covering any of the text.
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(kFocusMarkWidth);
}

TMemo::~TMemo() = default;

bool TMemo::event(QEvent* event) {
  const bool handled = QPlainTextEdit::event(event);
  // The editor's own paint event draws its frame; the text is the viewport's.
  if (event->type() == QEvent::Paint && hasFocus()) {
    QPainter painter(this);
    const QPalette& colours = palette();
    DrawFocusMark(painter, frameRect(),
                  FocusMarkColour(colours, {colours.color(QPalette::Window), colours.color(QPalette::Base),
                                            colours.color(QPalette::Light), colours.color(QPalette::Dark)}));
  }
  return handled;
}

void TMemo::focusInEvent(QFocusEvent* event) {
  QPlainTextEdit::focusInEvent(event);
  update();
}

void TMemo::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  update();
}
