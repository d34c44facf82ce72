// vextrel_demo OUTDIR: in the current X display (with a window manager),
// starts the program ($VEXTREL_PROGRAM, else $VEXTREL_BIN_DIR/vextrel) in a
// fresh folder, types a sample text, clicks "Vextrel", then "UnVextrel", as
// a person would; prints the editor text after each step (read through the
// clipboard) and saves a screenshot of the window for each under OUTDIR.
// Exit status 0 when the text came back exactly. scripts/demo runs it.

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "tests/common/Desktop.h"

namespace {

using namespace e2e;

// The text after a step, shown and pictured without its selection.
std::string Show(Desktop& desktop, const std::string& text, const char* heading, const fs::path& png) {
  std::cout << "== " << heading << ":\n" << text << "\n";
  desktop.PressInEditor({"ctrl+Home"});
  desktop.Screenshot(png);
  std::cout << "Screenshot: " << png.string() << "\n\n" << std::flush;
  return text;
}

int Demo(const fs::path& out) {
  fs::create_directories(out);
  TempFolder work;
  Desktop desktop(work.Path());
  const std::string sample = "Meet me at the old mill at nine.\nBring the map, and tell nobody.";
  desktop.SetText(sample);
  const std::string typed = Show(desktop, desktop.Text(), "The text typed", out / "1-typed.png");

  desktop.Click(Button::Vextrel);
  const auto disguised = desktop.WaitForTextOtherThan(typed);
  if (!disguised) {
    std::cerr << "demo: no disguised text; message: " << desktop.WaitForMessage(1s).value_or("none") << "\n";
    return 1;
  }
  Show(desktop, *disguised, "After \"Vextrel\"", out / "2-encoded.png");

  desktop.Click(Button::UnVextrel);
  const auto plain = desktop.WaitForTextOtherThan(*disguised);
  if (!plain) {
    std::cerr << "demo: the text did not come back; message: " << desktop.WaitForMessage(1s).value_or("none")
              << "\n";
    return 1;
  }
  Show(desktop, *plain, "After \"UnVextrel\"", out / "3-decoded.png");
  if (*plain != typed) {
    std::cerr << "demo: the text did not come back\n";
    return 1;
  }
  std::cout << "The text came back exactly.\n";
  const auto status = desktop.Close();
  if (status != 0) return 1;
  std::cout << "vextrel ended with exit code 0.\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vextrel_demo OUTDIR\n");
    return 2;
  }
  try {
    return Demo(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "demo: %s\n", e.what());
    return 1;
  }
}
