#include "platform/Dialogs.h"

#include <atomic>

#include "platform/Application.h"
#include "platform/windows/SystemCalls.h"

namespace {
std::atomic<unsigned long> beeps{0};
}  // namespace

void ShowMessage(const std::string& text) {
  // The user has already asked the program to end: nobody waits for this
  // answer, and a modal box must not hold the end back.
  if (Application && Application->Terminated()) return;
  TForm* owner = Application ? Application->MainForm() : nullptr;
  SystemMessageBox(owner ? owner->Handle() : nullptr, Application ? Application->Title() : std::string("vextrel"),
                   text);
}

bool AskYesNo(const std::string& question) {
  TForm* owner = Application ? Application->MainForm() : nullptr;
  return SystemYesNoBox(owner ? owner->Handle() : nullptr,
                        Application ? Application->Title() : std::string("vextrel"), question);
}

void MessageBeep(unsigned type) {
  ++beeps;
  SystemBeep(type);
}

unsigned long BeepCount() { return beeps.load(); }
