// The passphrase of the running program: set through a dialog that the
// keyboard (Ctrl+Shift+P) and the editor's context menu both open, shown by
// the seal mark beside the buttons, forgotten on request.

#include <utility>

#include "app/PassphraseControls.h"
#include "app/PassphraseRules.h"
#include "app/Unit1.h"
#include "platform/PassphraseDialog.h"

namespace {

// P for passphrase; with Shift, since Ctrl+P commonly prints, and no key of
// the editor's own or of the desktop's usual ones is taken.
constexpr TShortCut kSetPassphraseKey{'P', smCtrl | smShift};

constexpr const char* kSetHint = "Sets a passphrase that Vextrel seals the text with";
constexpr const char* kForgetHint = "Forgets the passphrase: Vextrel no longer seals";

}  // namespace

void TForm1::CreatePassphraseControls() {
  using namespace passphrase_controls;
  SealMark = new TLabel(this);
  SealMark->SetName(kSealMarkName);
  SealMark->SetCaption(kSealMarkCaption);
  SealMark->SetBounds(kSealMarkLeft, kSealMarkTop, kSealMarkWidth, kSealMarkHeight);
  SealMark->SetAnchors(kSealMarkAnchors);
  SealMark->SetToolTip(kSealMarkToolTip);
  SealMark->SetAccessibleDescription(SealMark->ToolTip());
  SealMark->SetVisible(false);

  AddShortcut(kSetPassphraseKey.key, kSetPassphraseKey.modifiers, [this] { SetPassphraseClick(this); }, kSetHint);
  Memo1->SetMenuEntries({
      TMenuEntry{kSetCaption, kSetPassphraseKey, kSetHint, [this] { return !Busy(); },
                 [this] { SetPassphraseClick(this); }},
      TMenuEntry{kForgetCaption, {}, kForgetHint, [this] { return !Busy() && !Passphrase.Empty(); },
                 [this] { ForgetPassphraseClick(this); }},
  });
}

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

bool TForm1::AskRevealPassphrase() {
  return AskPassphrase(this, TPassphrasePurpose::ppReveal, WindowPassphraseRules(), Passphrase);
}

void TForm1::UpdateSealMark() { SealMark->SetVisible(!Passphrase.Empty()); }
