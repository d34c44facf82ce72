#include "app/LaunchOptions.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>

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

namespace {

// Qt's own options, as Qt takes them out of the command line when the
// application starts (with one dash or two): most with their value as the
// next argument, a few with it after "=".
constexpr std::array<std::string_view, 15> kQtOptionsWithValue{
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle", "session", "style", "stylesheet",
    "display", "geometry", "title", "name", "visual"};
constexpr std::array<std::string_view, 3> kQtOptionsJoinedValue{"style", "stylesheet", "qmljsdebugger"};
constexpr std::array<std::string_view, 4> kQtOptionsWithoutValue{"reverse", "widgetcount", "nograb", "dograb"};

bool Among(std::string_view name, const auto& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::vector<std::string> WithoutQtOptions(const std::vector<std::string>& arguments) {
  std::vector<std::string> ours;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view name = arguments[i];
    if (!name.starts_with('-')) {
      ours.push_back(arguments[i]);
      continue;
    }
    name.remove_prefix(name.starts_with("--") ? 2 : 1);
    const auto equals = name.find('=');
    const bool joined = equals != std::string_view::npos;
    if (joined) name = name.substr(0, equals);
    const bool qts = joined ? Among(name, kQtOptionsJoinedValue)
                            : Among(name, kQtOptionsWithValue) || Among(name, kQtOptionsWithoutValue);
    if (!qts) {
      ours.push_back(arguments[i]);
    } else if (!joined && Among(name, kQtOptionsWithValue)) {
      ++i;  // its value
    }
  }
  return ours;
}

namespace {

// The value of Qt's option `name` ("platform", "display"), given with one
// dash or two and the value as the next argument; the last one counts.
std::string QtOptionValue(const std::vector<std::string>& arguments, std::string_view name) {
  std::string value;
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    std::string_view option = arguments[i];
    if (!option.starts_with('-')) continue;
    option.remove_prefix(option.starts_with("--") ? 2 : 1);
    if (option == name) value = arguments[++i];
  }
  return value;
}

std::string Variable(const char* (*environment)(const char*), const char* name) {
  const char* value = environment(name);
  return value != nullptr ? value : "";
}

}  // namespace

std::string MissingDisplay(const std::vector<std::string>& arguments, const char* (*environment)(const char*)) {
  std::string platforms = QtOptionValue(arguments, "platform");
  if (platforms.empty()) platforms = Variable(environment, "QT_QPA_PLATFORM");
  const bool x11 = !QtOptionValue(arguments, "display").empty() || !Variable(environment, "DISPLAY").empty();
  // Qt's Wayland client takes wayland-0 in the runtime folder when no name is set.
  const std::string runtime = Variable(environment, "XDG_RUNTIME_DIR");
  std::error_code unknown;
  const bool wayland = !Variable(environment, "WAYLAND_DISPLAY").empty() ||
                       (!runtime.empty() && std::filesystem::exists(runtime + "/wayland-0", unknown));
  if (platforms.empty()) return x11 || wayland ? "" : "neither DISPLAY nor WAYLAND_DISPLAY is set";
  // A list ("wayland;xcb") is tried in turn: one that can start is enough.
  std::string missing;
  std::string_view rest = platforms;
  while (!rest.empty()) {
    const auto end = rest.find(';');
    std::string_view platform = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    platform = platform.substr(0, platform.find(':'));  // its options
    if (platform == "xcb") {
      if (x11) return "";
      missing = missing.empty() ? "DISPLAY is not set" : "neither DISPLAY nor WAYLAND_DISPLAY is set";
    } else if (platform.starts_with("wayland")) {
      if (wayland) return "";
      missing = missing.empty() ? "WAYLAND_DISPLAY is not set" : "neither DISPLAY nor WAYLAND_DISPLAY is set";
    } else if (!platform.empty()) {
      return "";
    }
  }
  return missing;
}
