// soak_commands [COMMANDS]: clicks the main window's encode and decode
// buttons in turn COMMANDS times (1000 by default) in one running program and
// prints its open descriptors, child processes and resident memory as the
// run goes on. Runs without a display: QT_QPA_PLATFORM=offscreen is set
// unless the caller chose a platform.

#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "tests/common/LongUse.h"
#include "platform/Application.h"

int main(int argc, char** argv) {
  const int commands = argc > 1 ? std::atoi(argv[1]) : 1000;
  if (commands < 1) {
    std::fprintf(stderr, "usage: soak_commands [COMMANDS]\n");
    return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const char* bin = std::getenv("VEXTREL_BIN_DIR");
  soak::FindToolsIn(bin != nullptr ? bin : VEXTREL_DEFAULT_BIN_DIR);

  TApplication application(argc, argv);
  Application->SetTitle("vextrel");
  QTemporaryDir folder;
  if (!folder.isValid()) {
    std::fprintf(stderr, "soak_commands: no temporary folder\n");
    return 1;
  }
  std::filesystem::current_path(folder.path().toStdString());

  TForm1 form;
  form.show();
  soak::Run run(form);
  std::vector<int> points;
  for (int at : {1, 2, 10, 100, 250, 500, 750, 1000, 2000, 5000, 10000})
    if (at < commands) points.push_back(at);
  points.push_back(commands);

  std::printf("%8s %12s %9s %9s %9s\n", "command", "descriptors", "children", "RSS KiB", "seconds");
  soak::Sample first10{}, last{};
  const int wrong = run.Clicks(commands, points, [&](const soak::Sample& s) {
    std::printf("%8d %12d %9d %9ld %9.1f\n", s.command, s.descriptors, s.children, s.residentKiB,
                s.seconds);
    std::fflush(stdout);
    if (s.command <= 10) first10 = s;
    last = s;
  });
  std::printf("growth after command %d: %+d descriptors, %+d children, %+ld KiB\n",
              first10.command, last.descriptors - first10.descriptors,
              last.children - first10.children, last.residentKiB - first10.residentKiB);
  std::printf("%.1f ms a command\n", 1000.0 * last.seconds / commands);
  std::printf("commands that went wrong: %d\n", wrong);
  for (const std::string& message : run.Messages()) std::printf("  message: %s\n", message.c_str());
  bool leftovers = false;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path().toStdString())) {
    std::printf("  left in the work folder: %s\n", entry.path().filename().c_str());
    leftovers = true;
  }
  return wrong == 0 && !leftovers ? 0 : 1;
}
