#include "app/LaunchOptions.h"

#include <algorithm>

const char* const kLaunchUsage = "usage: vextrel [--maximized | --minimized | -iconic]\n";

const char* const kLaunchHelp =
    "usage: vextrel [--maximized | --minimized | -iconic]\n"
    "Opens the vextrel window: a text editor whose text the Vextrel button\n"
    "disguises as English prose and the UnVextrel button turns back.\n"
    "\n"
    "  --maximized  open the window maximized\n"
    "  --minimized  start minimized; restored, the window shows at its usual\n"
    "               place and size (-iconic does the same)\n"
    "  --help       print this text and exit\n"
    "\n"
    "Qt's own options (-platform, -display, ...) are taken as Qt takes them.\n"
    "See vextrel(1).\n";

LaunchRequest ReadLaunchOptions(const std::vector<std::string>& arguments) {
  LaunchRequest options;
  for (const std::string& argument : arguments) {
    if (argument == "--maximized") {
      options.windowState = LaunchWindowState::Maximized;
    } else if (argument == "--minimized" || argument == "-iconic") {
      options.windowState = LaunchWindowState::Minimized;
    } else {
      options.error = argument.starts_with('-') ? "unknown option: " + argument
                                                : "unexpected argument: " + argument +
                                                      " (the program opens no files)";
      return options;
    }
  }
  return options;
}

bool AsksForHelp(const std::vector<std::string>& arguments) {
  return std::find(arguments.begin(), arguments.end(), "--help") != arguments.end();
}
