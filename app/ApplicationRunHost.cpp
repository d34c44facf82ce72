#include "app/ApplicationRunHost.h"

#include <chrono>

#include "base/UserSentences.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "runner/Runner.h"

#ifdef _WIN32
void StopRunningToolsWithGrace() { runner::StopRunningTools(0); }
#else
#include <signal.h>

#include <QTimer>

void StopRunningToolsWithGrace() {
  // How long a tool has to end on SIGTERM (and remove what it was writing).
  constexpr std::chrono::milliseconds kToolGrace{3000};
  runner::StopRunningTools(SIGTERM);
  QTimer::singleShot(kToolGrace, [] { runner::StopRunningTools(SIGKILL); });
}
#endif

void ApplicationRunHost::ProcessMessages() { Application->ProcessMessages(); }

void ApplicationRunHost::Beep() { MessageBeep(1000); }

void ApplicationRunHost::ShowMessage(const std::string& text) {
  if (keptMessage_ != nullptr) {
    *keptMessage_ = text;
    return;
  }
  ::ShowMessage(base::UserSentence(text) + ("\n\n" + text));
}
