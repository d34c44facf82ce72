#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "app/LaunchOptions.h"
#include "app/Unit1.h"
#include "platform/Application.h"
#include "text/LineBreaks.h"

namespace {

std::vector<std::string> Arguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

// How the launch asks the first window to open.
TWindowState FirstWindowState(LaunchWindowState state) {
  switch (state) {
  case LaunchWindowState::Maximized:
    return TWindowState::wsMaximized;
  case LaunchWindowState::Minimized:
    return TWindowState::wsMinimized;
  case LaunchWindowState::Normal:
    break;
  }
  return TWindowState::wsNormal;
}

int RefuseCommandLine(const LaunchRequest& launch) {
  std::fprintf(stderr, "vextrel: %s\n%sTry 'vextrel --help' for more.\n", launch.error.c_str(), kLaunchUsage);
  return 2;
}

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
  SetCurrentLeadBytes(LeadBytesOfCurrentLocale());
  TApplication application(argc, argv);
  // Qt has taken its own options out of the command line; the rest are ours.
  launch = ReadLaunchOptions(Arguments(argc, argv));
  if (!launch.error.empty()) return RefuseCommandLine(launch);
  Application->Initialize();
  Application->SetTitle("vextrel");
  Application->SetMainFormState(FirstWindowState(launch.windowState));
  Application->CreateForm(Form1);
  Application->Run();
  return 0;
}
