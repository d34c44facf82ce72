#include <signal.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/ApplicationRunHost.h"
#include "app/FirstWindowState.h"
#include "app/LaunchOptions.h"
#include "app/Messages.h"
#include "app/Unit1.h"
#include "platform/Application.h"
#include "runner/Runner.h"
#include "text/LineBreaks.h"

namespace {

std::vector<std::string> Arguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

int RefuseCommandLine(const LaunchRequest& launch) {
  std::fprintf(stderr, "vextrel: %s\n%sTry 'vextrel --help' for more.\n", launch.error.c_str(), kLaunchUsage);
  return 2;
}

// SIGTERM, SIGHUP or SIGINT (a logout, a closed terminal) is a close that
// does not wait: the tool that runs is stopped now, its command ends as a
// failed one does (its work files removed, no message) and the program with
// it. A second signal does not wait for the tool's grace.
void StopOnSignal(int signal) {
  if (Application->StopSignal() != 0) {
    runner::StopRunningTools(SIGKILL);
    return;
  }
  Application->Stop(signal);
  runner::StopRunningToolsWithGrace();
}

int RefuseWithoutDisplay(const std::string& why) {
  std::fprintf(stderr, "vextrel: %s\n", messages::NoDisplay(why).c_str());
  return 1;
}

// A display that is named but cannot be opened is told as the missing
// display it is, after the toolkit's own words.
[[noreturn]] void DisplayCannotOpen() { std::_Exit(RefuseWithoutDisplay("the display could not be opened")); }

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  // Read before Qt starts, which needs a display.
  if (AsksForHelp(Arguments(argc, argv))) {
    std::fputs(kLaunchHelp, stdout);
    return 0;
  }
  LaunchRequest launch = ReadLaunchOptions(WithoutQtOptions(Arguments(argc, argv)));
  if (!launch.error.empty()) return RefuseCommandLine(launch);
  const std::string noDisplay = MissingDisplay(Arguments(argc, argv), [](const char* name) -> const char* {
    return std::getenv(name);
  });
  if (!noDisplay.empty()) return RefuseWithoutDisplay(noDisplay);
  SetCurrentLeadBytes(LeadBytesOfCurrentLocale());
  TApplication application(argc, argv, DisplayCannotOpen);
  Application->WatchStopSignals(StopOnSignal);
  // Qt has taken its own options out of the command line; the rest are ours.
  launch = ReadLaunchOptions(Arguments(argc, argv));
  if (!launch.error.empty()) return RefuseCommandLine(launch);
  Application->Initialize();
  Application->SetTitle("vextrel");
  Application->SetMainFormState(FirstWindowState(launch.windowState));
  Application->CreateForm(Form1);
  Application->Run();
  // Stopped by a signal: the status a shell gives a program that signal ends.
  return Application->StopSignal() != 0 ? 128 + Application->StopSignal() : 0;
}
