// The program on Windows: the same form and commands as on Linux, over the
// Windows platform. Its command line is read from the system in UTF-16; a
// wrong one and --help are answered in a message box, as a program without
// a console must.

#include <string>
#include <vector>

#include "app/FirstWindowState.h"
#include "app/LaunchOptions.h"
#include "app/Unit1.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/windows/SystemCalls.h"
#include "text/LineBreaks.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = ProgramArguments();
  if (AsksForHelp(arguments)) {
    ShowMessage(kLaunchHelp);
    return 0;
  }
  const LaunchRequest launch = ReadLaunchOptions(arguments);
  if (!launch.error.empty()) {
    ShowMessage("vextrel: " + launch.error + "\n" + kLaunchUsage);
    return 2;
  }
  SetCurrentLeadBytes(LeadBytesOfCurrentLocale());
  TApplication application(argc, argv);
  Application->Initialize();
  Application->SetTitle("vextrel");
  Application->SetMainFormState(FirstWindowState(launch.windowState));
  Application->CreateForm(Form1);
  Application->Run();
  return 0;
}
