// Setting and forgetting the running program's passphrase, the same on
// every system: the shortcut and the editor's menu call these.

#include <utility>

#include "app/PassphraseRules.h"
#include "app/Unit1.h"
#include "platform/PassphraseDialog.h"

void TForm1::SetPassphraseClick(TObject* /*Sender*/) {
  if (Busy()) return;
  base::SecretBytes chosen;
  if (!AskPassphrase(this, TPassphrasePurpose::ppSeal, WindowPassphraseRules(), chosen)) return;
  Passphrase = std::move(chosen);
  UpdateSealMark();
}

void TForm1::ForgetPassphraseClick(TObject* /*Sender*/) {
  if (Busy()) return;
  Passphrase.Clear();
  UpdateSealMark();
}
