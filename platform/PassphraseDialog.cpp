#include "platform/PassphraseDialog.h"

#include <QByteArray>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Application.h"

namespace {

// Characters, not bytes: at most three bytes each in UTF-8 (four for a pair
// of surrogates, two characters), so a passphrase always fits the pipe that
// hands it to the tool.
constexpr int kMaxCharacters = 1024;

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

// A rule's word as the dialog shows it: a sentence, capital first, full
// stop last.
QString Sentence(const std::string& said) {
  QString text = QString::fromStdString(said).trimmed();
  if (text.isEmpty()) return text;
  text[0] = text[0].toUpper();
  if (!text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
  return text;
}

QLineEdit* MaskedField(QWidget* parent, const QString& accessibleName) {
  auto* field = new QLineEdit(parent);
  field->setEchoMode(QLineEdit::Password);
  field->setMaxLength(kMaxCharacters);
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
  setWindowTitle(sealing ? QStringLiteral("Set Passphrase") : QStringLiteral("Passphrase"));
  auto* intro = new QLabel(
      sealing ? QStringLiteral("Vextrel seals the text with this passphrase, until you forget it or close "
                               "the program. Without it nobody can turn the text back.")
              : QStringLiteral("The text is sealed with a passphrase. Type it to turn the text back."),
      this);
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

// A weak passphrase is told while it is typed, and allowed; it only matters
// for one that seals.
void TPassphraseDialog::CheckAsTyped() {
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
    SetNote(QStringLiteral("The two passphrases differ: type the same one twice."));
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

bool AskPassphrase(QWidget* parent, TPassphrasePurpose purpose, const TPassphraseRules& rules,
                   base::SecretBytes& passphrase) {
  // Nobody is there to answer once the program is ending.
  if (Application && Application->Terminated()) return false;
  TPassphraseDialog dialog(parent, purpose, rules);
  if (dialog.exec() != QDialog::Accepted) return false;
  passphrase = dialog.TakePassphrase();
  return true;
}
