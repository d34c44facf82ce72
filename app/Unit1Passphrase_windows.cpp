// The passphrase of the running program on Windows: set through a dialog
// that the keyboard (Ctrl+Shift+P) and the editor's context menu both open,
// shown by the seal mark beside the buttons, forgotten on request.

#include "app/PassphraseControls.h"
#include "app/PassphraseRules.h"
#include "app/Unit1.h"
#include "platform/PassphraseDialog.h"

void TForm1::CreatePassphraseControls() {
  using namespace passphrase_controls;
  // The Qt build's actions; here the shortcut and the menu call the handlers.
  SetPassphraseAction = nullptr;
  ForgetPassphraseAction = nullptr;

  SealMark = new QLabel(this);
  SealMark->SetName(kSealMarkName);
  SealMark->SetCaption(kSealMarkCaption);
  SealMark->SetBounds(kSealMarkLeft, kSealMarkTop, kSealMarkWidth, kSealMarkHeight);
  SealMark->SetAnchors(kSealMarkAnchors);
  SealMark->SetToolTip(kSealMarkToolTip);
  SealMark->SetAccessibleDescription(SealMark->ToolTip());
  SealMark->SetVisible(false);

  // P for passphrase; with Shift, since Ctrl+P commonly prints.
  AddShortcut('P', smCtrl | smShift, [this] { SetPassphraseClick(this); });
  Memo1->SetMenuEntries({
      TMenuEntry{std::string(kSetCaption) + "\tCtrl+Shift+P", [this] { return !Busy(); },
                 [this] { SetPassphraseClick(this); }},
      TMenuEntry{kForgetCaption, [this] { return !Busy() && !Passphrase.Empty(); },
                 [this] { ForgetPassphraseClick(this); }},
  });
}

bool TForm1::AskRevealPassphrase() {
  return AskPassphrase(this, TPassphrasePurpose::ppReveal, WindowPassphraseRules(), Passphrase);
}

void TForm1::UpdateSealMark() { SealMark->SetVisible(!Passphrase.Empty()); }
