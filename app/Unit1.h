#pragma once
// The main window: the editor and the two buttons that convert its text.

#include <string>

#include "base/SecretBytes.h"
#include "platform/Button.h"
#include "platform/Classes.h"
#include "platform/Form.h"
#include "platform/Label.h"
#include "platform/Memo.h"
#include "runner/RunResult.h"

class TForm1 : public TForm {
public:
  TForm1();

  void Button1Click(TObject* Sender);
  // Runs one outside program from `commandLine` and waits for its end while
  // the window stays live. False when it could not be started, or was not
  // because the program is ending on a signal. `result`, when
  // given, receives its exit status and the end of its standard error.
  // `keptMessage`, when given, receives the message about a program that
  // cannot start in place of the message box (the beep still sounds).
  // `inheritedFd`, unless -1, is the one descriptor the program inherits
  // (runner::RunProgramAndWaitForRelease).
  bool RunProgramAndWaitForRelease(const std::string& commandLine, runner::RunResult* result = nullptr,
                                   std::string* keptMessage = nullptr, int inheritedFd = -1);
  void Button2Click(TObject* Sender);
  // Ctrl+Shift+P and the editor's menu: sets the passphrase Vextrel seals
  // with, or forgets it. Refused without a word while a command runs.
  void SetPassphraseClick(TObject* Sender);
  void ForgetPassphraseClick(TObject* Sender);
  // Asks for the passphrase of a sealed text, to reveal it; false when the
  // user declined.
  bool AskRevealPassphrase();
  // Shows the seal mark while a passphrase is set, and only then.
  void UpdateSealMark();

  TMemo* Memo1;
  TButton* Button1;
  TButton* Button2;
  TLabel* SealMark;
  // The passphrase set for this run of the program; empty when there is none.
  base::SecretBytes Passphrase;

protected:
  // Asks whether to stop the tool that runs; stopping it ends the command as
  // a failed one, and then the program.
  void ClosedAgainWhileBusy() override;

private:
  void CreatePassphraseControls();

  bool askingToStop_ = false;
};

extern TForm1* Form1;
