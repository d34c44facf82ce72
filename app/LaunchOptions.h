#pragma once
// The command line of the program: how the launch asks for the first
// window (normal, maximised, minimised) and the call for help. They are read
// before Qt starts, passing over Qt's own options, and once more on what Qt
// has left of the command line.

#include <string>
#include <vector>

enum class LaunchWindowState { Normal, Maximized, Minimized };

struct LaunchRequest {
  LaunchWindowState windowState = LaunchWindowState::Normal;
  // What was wrong with the command line, for standard error; empty when
  // nothing was.
  std::string error;
};

// Reads `arguments` (the program's name not included). --maximized and
// --minimized (or the X toolkit's -iconic) set the first window's state;
// the last of them given counts. Anything else is an error.
LaunchRequest ReadLaunchOptions(const std::vector<std::string>& arguments);

// `arguments` without Qt's own options and their values, for reading before
// Qt starts: a wrong call is refused even where no display can be opened.
// Qt takes these options out of the command line itself once it starts.
std::vector<std::string> WithoutQtOptions(const std::vector<std::string>& arguments);

// Whether the command line asks for the usage text. Looked at before Qt
// starts, so it works without a display.
bool AsksForHelp(const std::vector<std::string>& arguments);

// Why no window could be shown for `arguments` (Qt's options included) and
// the environment that `environment` reads (getenv): the display the
// toolkit would open, from -platform or QT_QPA_PLATFORM, -display, DISPLAY
// and WAYLAND_DISPLAY, is not set. Empty when one is, and for a platform
// that needs none (offscreen, vnc, ...), which is then the toolkit's to judge.
std::string MissingDisplay(const std::vector<std::string>& arguments, const char* (*environment)(const char*));

// The usage line, and the whole help text that --help prints.
extern const char* const kLaunchUsage;
extern const char* const kLaunchHelp;
