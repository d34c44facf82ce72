#pragma once
// The small dialog that asks for a passphrase: a masked field, a "Show"
// toggle, for sealing a second field to type it again, a line that warns of
// a weak one, OK and Cancel.

#include <QDialog>
#include <functional>
#include <string>
#include <string_view>

#include "base/SecretBytes.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

// What the passphrase is asked for: to seal a text (typed twice), or to
// reveal a sealed one (typed once).
enum class TPassphrasePurpose { ppSeal, ppReveal };

// The rule a passphrase is held to: `problem` gives why one is refused (empty
// when it is not); `warning` one plain sentence on one that is weak (empty
// when it is not). Both see the passphrase's UTF-8 bytes.
struct TPassphraseRules {
  std::function<std::string(std::string_view)> problem;
  std::function<std::string(std::string_view)> warning;
};

class TPassphraseDialog : public QDialog {
  Q_OBJECT
public:
  TPassphraseDialog(QWidget* parent, TPassphrasePurpose purpose, TPassphraseRules rules);
  ~TPassphraseDialog() override;

  // Once accepted: the passphrase, taken out of the fields, which are then
  // emptied.
  base::SecretBytes TakePassphrase();

  QLineEdit* PassphraseEdit;
  QLineEdit* ConfirmEdit;  // null when revealing
  QCheckBox* ShowCheck;
  QLabel* NoteLabel;       // the warning, or why OK was refused

private:
  void CreateControls(TPassphrasePurpose purpose);
  void ShowTyped(bool shown);
  void CheckAsTyped();
  void TryAccept();
  void SetNote(const QString& text);
  void EmptyFields();

  TPassphraseRules rules_;
  base::SecretBytes taken_;
};

// Asks for a passphrase in the dialog, modal over `parent`. True, with
// `passphrase` set, once the user gave one the rules allow and pressed OK;
// false when they cancelled (or the program is ending), `passphrase` as it was.
bool AskPassphrase(QWidget* parent, TPassphrasePurpose purpose, const TPassphraseRules& rules,
                   base::SecretBytes& passphrase);
