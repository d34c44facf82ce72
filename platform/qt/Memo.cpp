#include "platform/Memo.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/qt/EditorText.h"
#include "platform/qt/FocusMark.h"
#include "platform/Form.h"
#include "text/Exceptions.h"
#include "text/LineBreaks.h"

namespace {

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

// Whether the editor, given these bytes, reads them back exactly: a NUL, or
// a lone CR or LF (which the editor can only hold as a full break), would
// come back otherwise.
bool ReadsBackExactly(const std::string& bytes) {
  return bytes.find('\0') == std::string::npos && CountLoneBreaks(bytes, LeadByteSet{}) == 0;
}

} // namespace

MemoTextBuffer::MemoTextBuffer(QPlainTextEdit& editor)
    : editor_(editor),
      watch_(QObject::connect(editor.document(), &QTextDocument::contentsChanged,
                              [this] { known_ = false; })) {}

MemoTextBuffer::~MemoTextBuffer() { QObject::disconnect(watch_); }

const std::string& MemoTextBuffer::Bytes() const {
  if (!known_) {
    bytes_ = EditorTextToBytes(editor_.document()->toRawText());
    known_ = true;
  }
  return bytes_;
}

// Called after our own edit, which has just marked the bytes unknown.
void MemoTextBuffer::Remember(std::string bytes) {
  known_ = ReadsBackExactly(bytes);
  bytes_ = known_ ? std::move(bytes) : std::string();
}

std::string MemoTextBuffer::Text() const { return Bytes(); }

// A line put in front of the text, or the first line taken away, is done as
// that one edit, so the rest of the text keeps its layout and only that line
// is converted; anything else replaces the whole document at once.
void MemoTextBuffer::SetText(std::string bytes) {
  if (bytes.size() > kMemoCapacity) throw EInvalidOperation(bytes.size(), kMemoCapacity);
  const std::string_view now = Bytes();
  if (bytes == now) return;
  if (!InsertInFront(bytes, now) && !RemoveFromFront(bytes, now))
    editor_.setPlainText(BytesToEditorText(bytes));
  Remember(std::move(bytes));
}

// A load hands the editor the whole new text at once, converted once: it is
// never taken for an edit at the front, and the document is read back only
// as far as telling an equal text apart needs.
void MemoTextBuffer::LoadText(std::string bytes) {
  const QTextDocument& document = *editor_.document();
  if (known_ ? bytes_ == bytes : DocumentHolds(document, bytes)) return;
  if (bytes.size() > kMemoCapacity) throw EInvalidOperation(bytes.size(), kMemoCapacity);
  const QString newText = BytesToEditorText(bytes);
  // After a lead byte a lone CR or LF survives the load, which the editor
  // can only hold as a full break: the text may show as it already does.
  if (newText.size() == document.characterCount() - 1 && newText == document.toRawText())
    return;
  editor_.setPlainText(newText);
  Remember(std::move(bytes));
}

// The whole text replaced in one edit block: one undo brings back the text
// from before, and the history from before that stays.
void MemoTextBuffer::LoadTextAsOneEdit(std::string bytes) {
  if (bytes.size() > kMemoCapacity) throw EInvalidOperation(bytes.size(), kMemoCapacity);
  if (Bytes() == bytes) return;
  const QString newText = BytesToEditorText(bytes);
  QTextCursor cursor(editor_.document());
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.insertText(newText);
  cursor.endEditBlock();
  Remember(std::move(bytes));
}

// `now` is what the document stands for; it is left unused once the edit
// has begun, since the edit marks it unknown.
bool MemoTextBuffer::InsertInFront(std::string_view bytes, std::string_view now) {
  if (bytes.size() <= now.size()) return false;
  const std::string_view front = bytes.substr(0, bytes.size() - now.size());
  if (!front.ends_with(kLineBreak) || bytes.substr(front.size()) != now) return false;
  const QString frontText = BytesToEditorText(front);
  QTextDocument& document = *editor_.document();
  EditOutsideUndo(document, [&] {
    QTextCursor cursor(&document);
    cursor.insertText(frontText);
  });
  return true;
}

bool MemoTextBuffer::RemoveFromFront(std::string_view bytes, std::string_view now) {
  if (bytes.size() >= now.size()) return false;
  const std::string_view front = now.substr(0, now.size() - bytes.size());
  if ((!bytes.empty() && !front.ends_with(kLineBreak)) || now.substr(front.size()) != bytes)
    return false;
  // The characters that stand for the front: the document may hold them in
  // a form of its own (a line separator, a stray surrogate), so the ones
  // selected must give back exactly those bytes.
  QTextDocument& document = *editor_.document();
  const qsizetype units = BytesToEditorText(front).size();
  if (units > document.characterCount() - 1) return false;
  QTextCursor cursor(&document);
  cursor.setPosition(static_cast<int>(units), QTextCursor::KeepAnchor);
  if (EditorTextToBytes(cursor.selectedText()) != front) return false;
  EditOutsideUndo(document, [&] { cursor.removeSelectedText(); });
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

void TMemo::SetMenuEntries(std::vector<TMenuEntry> entries) {
  menuEntries_ = std::move(entries);
  if (contextMenuPolicy() == Qt::CustomContextMenu) return;
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, &TMemo::ShowMenu);
}

// The editor's own menu, then the entries.
void TMemo::ShowMenu(const QPoint& position) {
  QMenu* menu = createStandardContextMenu(position);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  if (!menuEntries_.empty()) menu->addSeparator();
  for (const TMenuEntry& entry : menuEntries_) {
    QAction* action = menu->addAction(QString::fromStdString(entry.caption));
    // Shown beside the caption; the form's own shortcut does the work.
    if (entry.shortcut.key != 0) {
      action->setShortcut(KeySequenceOf(entry.shortcut));
      action->setShortcutContext(Qt::WidgetShortcut);
    }
    action->setToolTip(QString::fromStdString(entry.hint));
    action->setEnabled(!entry.enabled || entry.enabled());
    connect(action, &QAction::triggered, this, [onClick = entry.onClick] {
      if (onClick) onClick();
    });
  }
  menu->popup(viewport()->mapToGlobal(position));
}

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
