// The passphrase of the running program on Windows: set through a dialog
// that the keyboard (Ctrl+Shift+P) and the editor's context menu both open,
// shown by the seal mark beside the buttons, forgotten on request.

#include "app/PassphraseRules.h"
#include "app/Unit1.h"
#include "platform/PassphraseDialog.h"

void TForm1::CreatePassphraseControls() {
  // The Qt build's actions; here the shortcut and the menu call the handlers.
  SetPassphraseAction = nullptr;
  ForgetPassphraseAction = nullptr;

  // Right of the buttons, on their row, stretching with the window's width
  // so that it never widens the area the window scrolls to.
  SealMark = new QLabel(this);
  SealMark->SetName("SealMark");
  SealMark->SetCaption("Passphrase set: Vextrel seals");
  SealMark->SetBounds(232, 0, 193, 25);
  SealMark->SetAnchors("akLeft,akTop,akRight");
  SealMark->SetToolTip("Vextrel seals the text with the passphrase you set. "
                       "Forget Passphrase, in the text's menu, ends it.");
  SealMark->SetAccessibleDescription(SealMark->ToolTip());
  SealMark->SetVisible(false);

  // P for passphrase; with Shift, since Ctrl+P commonly prints.
  AddShortcut('P', smCtrl | smShift, [this] { SetPassphraseClick(this); });
  Memo1->SetMenuEntries({
      TMenuEntry{"Set Passphrase\xE2\x80\xA6\tCtrl+Shift+P", [this] { return !Busy(); },
                 [this] { SetPassphraseClick(this); }},
      TMenuEntry{"Forget Passphrase", [this] { return !Busy() && !Passphrase.Empty(); },
                 [this] { ForgetPassphraseClick(this); }},
  });
}

bool TForm1::AskRevealPassphrase() {
  return AskPassphrase(this, TPassphrasePurpose::ppReveal, WindowPassphraseRules(), Passphrase);
}

void TForm1::UpdateSealMark() { SealMark->SetVisible(!Passphrase.Empty()); }
