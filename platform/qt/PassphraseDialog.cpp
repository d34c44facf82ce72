#include "platform/qt/PassphraseDialog.h"

#include <QApplication>
#include <QByteArray>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Application.h"
#include "platform/PassphraseWords.h"

namespace {

// The field's text as UTF-8, in `use`; the copy made for it is wiped after.
// The field's own buffers are the toolkit's, beyond our reach.
template <typename Use>
auto WithBytes(const QLineEdit& field, Use&& use) {
  QByteArray bytes = field.text().toUtf8();
  struct Wipe {
    QByteArray& bytes;
    ~Wipe() { base::WipeBytes(bytes.data(), static_cast<std::size_t>(bytes.size())); }
  } wipe{bytes};
  return use(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QString Sentence(const std::string& said) { return QString::fromStdString(passphrase_words::Sentence(said)); }

// A field a passphrase is typed in: it gives nothing to any clipboard, nor to
// the X selection that a selected text (shown, with Show on) would go to
// and outlive the dialog in. Pasting in stays, to take one from a manager.
class SecretField : public QLineEdit {
public:
  explicit SecretField(QWidget* parent) : QLineEdit(parent) {
    setDragEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);
  }

protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event == QKeySequence::Copy || event == QKeySequence::Cut) {
      event->accept();
      return;
    }
    // The toolkit's own handling of a key that selects puts the selection
    // in the X selection; the field's calls for the same moves do not.
    const auto select = [&]() -> bool {
      if (event == QKeySequence::SelectAll) selectAll();
      else if (event == QKeySequence::SelectStartOfLine || event == QKeySequence::SelectStartOfBlock ||
               event == QKeySequence::SelectStartOfDocument || event == QKeySequence::SelectPreviousLine)
        home(true);
      else if (event == QKeySequence::SelectEndOfLine || event == QKeySequence::SelectEndOfBlock ||
               event == QKeySequence::SelectEndOfDocument || event == QKeySequence::SelectNextLine)
        end(true);
      else if (event == QKeySequence::SelectNextChar) cursorForward(true, 1);
      else if (event == QKeySequence::SelectPreviousChar) cursorBackward(true, 1);
      else if (event == QKeySequence::SelectNextWord) cursorWordForward(true);
      else if (event == QKeySequence::SelectPreviousWord) cursorWordBackward(true);
      else return false;
      return true;
    };
    if (select()) {
      event->accept();
      return;
    }
    QLineEdit::keyPressEvent(event);
  }
  // The toolkit puts a selection made with the left button in the X
  // selection on its release; nothing else is done then that a field
  // without dragging needs.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) {
      event->accept();
      return;
    }
    QLineEdit::mouseReleaseEvent(event);
  }
};

QLineEdit* MaskedField(QWidget* parent, const QString& accessibleName) {
  auto* field = new SecretField(parent);
  field->setEchoMode(QLineEdit::Password);
  field->setMaxLength(passphrase_words::kMaxCharacters);
  field->setAccessibleName(accessibleName);
  // No input method in between: it would keep what is typed.
  field->setAttribute(Qt::WA_InputMethodEnabled, false);
  return field;
}

}  // namespace

TPassphraseDialog::TPassphraseDialog(QWidget* parent, TPassphrasePurpose purpose, TPassphraseRules rules)
    : QDialog(parent), rules_(std::move(rules)) {
  CreateControls(purpose);
  connect(ShowCheck, &QCheckBox::toggled, this, &TPassphraseDialog::ShowTyped);
  connect(PassphraseEdit, &QLineEdit::textChanged, this, &TPassphraseDialog::CheckAsTyped);
  // Typing again puts the warning back in place of a refusal.
  if (ConfirmEdit) connect(ConfirmEdit, &QLineEdit::textChanged, this, &TPassphraseDialog::CheckAsTyped);
  connect(this, &QDialog::rejected, this, &TPassphraseDialog::EmptyFields);
}

TPassphraseDialog::~TPassphraseDialog() { EmptyFields(); }

void TPassphraseDialog::CreateControls(TPassphrasePurpose purpose) {
  const bool sealing = purpose == TPassphrasePurpose::ppSeal;
  setWindowTitle(QString::fromUtf8(sealing ? passphrase_words::kSealTitle : passphrase_words::kRevealTitle));
  auto* intro =
      new QLabel(QString::fromUtf8(sealing ? passphrase_words::kSealIntro : passphrase_words::kRevealIntro), this);
  intro->setWordWrap(true);

  PassphraseEdit = MaskedField(this, QStringLiteral("Passphrase"));
  ConfirmEdit = sealing ? MaskedField(this, QStringLiteral("Passphrase again")) : nullptr;
  ShowCheck = new QCheckBox(QStringLiteral("&Show"), this);
  ShowCheck->setAccessibleName(QStringLiteral("Show passphrase"));
  NoteLabel = new QLabel(this);
  NoteLabel->setWordWrap(true);
  NoteLabel->setAccessibleName(QStringLiteral("Note"));
  NoteLabel->hide();

  auto* fields = new QFormLayout;
  fields->addRow(QStringLiteral("&Passphrase:"), PassphraseEdit);
  if (ConfirmEdit) fields->addRow(QStringLiteral("&Again:"), ConfirmEdit);
  fields->addRow(QString(), ShowCheck);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &TPassphraseDialog::TryAccept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addLayout(fields);
  layout->addWidget(NoteLabel);
  layout->addWidget(buttons);
  setMinimumWidth(360);
  PassphraseEdit->setFocus();
}

void TPassphraseDialog::ShowTyped(bool shown) {
  const auto mode = shown ? QLineEdit::Normal : QLineEdit::Password;
  PassphraseEdit->setEchoMode(mode);
  if (ConfirmEdit) ConfirmEdit->setEchoMode(mode);
}

// A passphrase refused for what it holds (a line break pasted with it) is
// told at once. A weak passphrase is told while it is typed, and allowed;
// it only matters for one that seals.
void TPassphraseDialog::CheckAsTyped() {
  const std::string problem = rules_.problem && !PassphraseEdit->text().isEmpty()
                                  ? WithBytes(*PassphraseEdit, rules_.problem)
                                  : std::string();
  if (!problem.empty()) {
    SetNote(Sentence(problem));
    return;
  }
  if (!ConfirmEdit || !rules_.warning) {
    SetNote(QString());
    return;
  }
  SetNote(Sentence(WithBytes(*PassphraseEdit, rules_.warning)));
}

void TPassphraseDialog::TryAccept() {
  const std::string problem = rules_.problem ? WithBytes(*PassphraseEdit, rules_.problem) : std::string();
  if (!problem.empty()) {
    SetNote(Sentence(problem));
    PassphraseEdit->setFocus();
    return;
  }
  if (ConfirmEdit && ConfirmEdit->text() != PassphraseEdit->text()) {
    SetNote(QString::fromUtf8(passphrase_words::kTheTwoDiffer));
    ConfirmEdit->selectAll();
    ConfirmEdit->setFocus();
    return;
  }
  taken_ = WithBytes(*PassphraseEdit, [](std::string_view bytes) { return base::SecretBytes(bytes); });
  EmptyFields();
  accept();
}

// The note takes room only while it says something.
void TPassphraseDialog::SetNote(const QString& text) {
  if (text == NoteLabel->text()) return;
  NoteLabel->setText(text);
  NoteLabel->setVisible(!text.isEmpty());
  adjustSize();
}

base::SecretBytes TPassphraseDialog::TakePassphrase() { return std::move(taken_); }

void TPassphraseDialog::EmptyFields() {
  PassphraseEdit->clear();
  if (ConfirmEdit) ConfirmEdit->clear();
}

bool AskPassphrase(TForm* parent, TPassphrasePurpose purpose, const TPassphraseRules& rules,
                   base::SecretBytes& passphrase) {
  // Nobody is there to answer once the program is ending.
  if (Application && Application->Terminated()) return false;
  // What is typed lies in the toolkit's memory too, beyond our reach: from
  // now on the program leaves no core dump.
  base::KeepProcessOutOfCoreDumps();
  // Asked in the middle of a command, under its busy cursor: the dialog
  // waits for the user, not for a tool.
  const bool overBusy = QApplication::overrideCursor() != nullptr;
  if (overBusy) QApplication::setOverrideCursor(Qt::ArrowCursor);
  TPassphraseDialog dialog(parent, purpose, rules);
  const bool given = dialog.exec() == QDialog::Accepted;
  if (overBusy) QApplication::restoreOverrideCursor();
  if (!given) return false;
  passphrase = dialog.TakePassphrase();
  return true;
}
