// The real program, started as a child process on its own display and seen
// and driven from outside through the window manager, as a person would.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <regex>
#include <string>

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

}  // namespace
}  // namespace e2e
