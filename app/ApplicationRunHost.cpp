#include "app/ApplicationRunHost.h"

#include "base/UserSentences.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"

void ApplicationRunHost::ProcessMessages() { Application->ProcessMessages(); }

void ApplicationRunHost::Beep() { MessageBeep(1000); }

void ApplicationRunHost::ShowMessage(const std::string& text) {
  if (keptMessage_ != nullptr) {
    *keptMessage_ = text;
    return;
  }
  ::ShowMessage(base::UserSentence(text) + ("\n\n" + text));
}
