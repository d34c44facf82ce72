#pragma once
// The passphrase dialog over Qt (AskPassphrase, platform/PassphraseDialog.h).

#include <QDialog>
#include <functional>
#include <string>
#include <string_view>

#include "base/SecretBytes.h"
#include "platform/PassphraseDialog.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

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
