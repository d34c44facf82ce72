// The real program, started as a child process on its own display and seen
// and driven from outside through the window manager, as a person would.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "tests/common/Desktop.h"

namespace e2e {
namespace {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
  friend std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << r.x << "," << r.y << " " << r.width << "x" << r.height;
  }
};

int Number(const std::string& text, const std::string& label) {
  const std::regex re(label + ":\\s*(-?\\d+)");
  std::smatch match;
  return std::regex_search(text, match, re) ? std::stoi(match[1]) : -99999;
}

// The window's outer frame: the client area plus the extents the window
// manager reports (left, right, top, bottom).
std::optional<Rect> OuterFrame(const std::string& window) {
  static const std::regex extentsRe(R"(_NET_FRAME_EXTENTS\(CARDINAL\) = (\d+), (\d+), (\d+), (\d+))");
  const std::string extents = Capture({"xprop", "-id", window, "_NET_FRAME_EXTENTS"});
  std::smatch m;
  if (!std::regex_search(extents, m, extentsRe)) return std::nullopt;
  const int left = std::stoi(m[1]), right = std::stoi(m[2]), top = std::stoi(m[3]), bottom = std::stoi(m[4]);
  const std::string info = Capture({"xwininfo", "-id", window});
  return Rect{Number(info, "Absolute upper-left X") - left, Number(info, "Absolute upper-left Y") - top,
              Number(info, "Width") + left + right, Number(info, "Height") + top + bottom};
}

fs::path Artifacts() {
  const char* dir = std::getenv("VEXTREL_ARTIFACTS");
  const fs::path path = dir != nullptr && *dir != '\0' ? fs::path(dir) : fs::current_path();
  fs::create_directories(path);
  return path;
}

TEST(TheProgram, ShowsItsWindowFramedAtTheStoredPlaceUnderItsName) {
  TempFolder work;
  Desktop desktop(work.Path());
  const std::string props = Capture({"xprop", "-id", desktop.Window(), "WM_CLASS", "_NET_WM_NAME", "_NET_WM_ICON"});
  EXPECT_NE(props.find("WM_CLASS(STRING) = \"vextrel\", \"vextrel\""), std::string::npos) << props;
  EXPECT_NE(props.find("_NET_WM_NAME(UTF8_STRING) = \"Vextrel- A TextTo Interface\""), std::string::npos) << props;
  EXPECT_NE(props.find("Icon (32 x 32)"), std::string::npos) << "no 32 x 32 icon";

  // The program fits its client area to the frame once the window manager
  // has drawn one, so give it that moment.
  const Rect stored{383, 223, 436, 541};
  std::optional<Rect> outer;
  EXPECT_TRUE(WaitUntil([&] { return (outer = OuterFrame(desktop.Window())) == stored; }, 5s));
  EXPECT_EQ(outer.value_or(Rect{}), stored);

  const fs::path shot = Artifacts() / "window.png";
  Capture({"import", "-window", "root", "-crop", "436x541+383+223", "+repage", shot.string()});
  std::error_code error;
  EXPECT_GT(fs::file_size(shot, error), 0u) << "no screenshot at " << shot;
}

TEST(TheProgram, TakesTypingAndEndsWithCodeZeroWhenClosedWithText) {
  TempFolder work;
  Desktop desktop(work.Path());
  desktop.TypeText("some text");
  desktop.PressInEditor({"Return", "Tab", "x"});
  // Alt+F4 asks the window manager to close the window, as a person would.
  EXPECT_EQ(desktop.Close(5s), 0) << "still running after the close, or ended badly";
  EXPECT_TRUE(fs::is_empty(work.Path())) << "the program must store nothing";
}

// The launch asks for the first window's state on the command line; the
// stored place and size stay the window's normal ones.
struct Launch {
  const char* name;
  std::vector<std::string> args;
  bool minimized;
  std::vector<std::string> netStates;  // what _NET_WM_STATE holds at start
  const char* wmState;                 // ICCCM WM_STATE at start
  std::vector<std::string> restore;    // the window manager's restore, WINDOW standing for the window
};

class LaunchStates : public testing::TestWithParam<Launch> {};

TEST_P(LaunchStates, OpensAsAskedAndRestoresToTheStoredPlace) {
  const Launch& launch = GetParam();
  TempFolder work;
  LaunchOptions options{work.Path(), ProgramUnderTest(), {}, {}};
  options.args = launch.args;
  options.minimized = launch.minimized;
  Desktop desktop(options);
  const std::string& window = desktop.Window();
  auto states = [&] { return Capture({"xprop", "-id", window, "_NET_WM_STATE", "WM_STATE"}); };
  std::string now;
  EXPECT_TRUE(WaitUntil(
      [&] {
        now = states();
        return std::all_of(launch.netStates.begin(), launch.netStates.end(),
                           [&](const std::string& state) { return now.find(state) != std::string::npos; }) &&
               now.find(std::string("window state: ") + launch.wmState) != std::string::npos;
      },
      5s))
      << now;

  std::vector<std::string> restore = launch.restore;
  std::replace(restore.begin(), restore.end(), std::string("WINDOW"), window);
  Capture(restore);
  const Rect stored{383, 223, 436, 541};
  std::optional<Rect> outer;
  EXPECT_TRUE(WaitUntil([&] { return (outer = OuterFrame(window)) == stored; }, 5s));
  EXPECT_EQ(outer.value_or(Rect{}), stored);
  now = states();
  EXPECT_NE(now.find("window state: Normal"), std::string::npos) << now;
  for (const char* gone : {"_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_MAXIMIZED"})
    EXPECT_EQ(now.find(gone), std::string::npos) << now;
  EXPECT_EQ(desktop.Close(5s), 0);
}

const std::vector<std::string> kUnmaximize{"wmctrl", "-i", "-r", "WINDOW", "-b", "remove,maximized_vert,maximized_horz"};
const std::vector<std::string> kRestore{"wmctrl", "-i", "-a", "WINDOW"};

INSTANTIATE_TEST_SUITE_P(
    CommandLine, LaunchStates,
    testing::Values(
        // Qt's own options are Qt's; the program reads what Qt leaves.
        Launch{"Maximized", {"-platform", "xcb", "--maximized"}, false,
               {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}, "Normal", kUnmaximize},
        Launch{"Minimized", {"--minimized"}, true, {"_NET_WM_STATE_HIDDEN"}, "Iconic", kRestore},
        Launch{"Iconic", {"-iconic"}, true, {"_NET_WM_STATE_HIDDEN"}, "Iconic", kRestore},
        Launch{"TheLastAskedCounts", {"--maximized", "--minimized"}, true, {"_NET_WM_STATE_HIDDEN"}, "Iconic",
               kRestore}),
    [](const testing::TestParamInfo<Launch>& p) { return std::string(p.param.name); });

struct Call {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string says;  // part of what it prints (standard output and error)
};

class CommandLineCalls : public testing::TestWithParam<Call> {};

TEST_P(CommandLineCalls, AreToldWhatIsWrongOrHelped) {
  const Call& call = GetParam();
  TempFolder work;
  // Neither help nor a refusal needs a display: the command line is read
  // before the toolkit starts, passing over the toolkit's own options.
  std::vector<std::string> argv{"sh", "-c", "cd \"$0\" && exec \"$@\" 2>&1", work.Path().string(),
                                "env", "-u", "DISPLAY", "-u", "QT_QPA_PLATFORM", "-u", "WAYLAND_DISPLAY",
                                "-u", "XDG_RUNTIME_DIR", ProgramUnderTest().string()};
  argv.insert(argv.end(), call.args.begin(), call.args.end());
  int status = -1;
  const std::string said = Capture(argv, &status, 20s);
  EXPECT_EQ(status, call.status) << said;
  EXPECT_NE(said.find(call.says), std::string::npos) << said;
  if (call.status != 1) {
    EXPECT_NE(said.find("usage: vextrel [--maximized | --minimized | -iconic]"), std::string::npos) << said;
  }
  EXPECT_TRUE(fs::is_empty(work.Path()));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, CommandLineCalls,
    testing::Values(Call{"Help", {"--help"}, 0, "--minimized"},
                    Call{"UnknownOption", {"--maximised"}, 2, "vextrel: unknown option: --maximised"},
                    Call{"FileName", {"--maximized", "notes.txt"}, 2, "vextrel: unexpected argument: notes.txt"},
                    Call{"UnknownOptionAmongTheToolkits", {"-platform", "xcb", "--style=fusion", "--bogus", "-iconic"},
                         2, "vextrel: unknown option: --bogus"},
                    Call{"ValueOfNoOption", {"-reverse", "xcb"}, 2, "vextrel: unexpected argument: xcb"},
                    // Without a display: told, and no core dumped.
                    Call{"NoDisplay", {}, 1,
                         "vextrel: no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set. "
                         "Start vextrel in a desktop session, or name a display with -display."},
                    Call{"NoDisplayForThePlatformNamed", {"-platform", "xcb", "--maximized"}, 1,
                         "vextrel: no display to open the window on: DISPLAY is not set."},
                    Call{"ADisplayNamedThatIsNotThere", {"-display", ":64999"}, 1,
                         "vextrel: no display to open the window on: the display could not be opened."}),
    [](const testing::TestParamInfo<Call>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace e2e
