#pragma once
// Drives the real vextrel program from outside, as a person at the desktop
// would: start it in a folder, type or paste into its editor, click its
// buttons, read its editor and its message boxes through the clipboard, and
// close it. The one place that knows the window's title and where its
// controls are: the window tests, the end-to-end tests and the demo all go
// through it. Needs an X display with a window manager (tests/x11-session
// gives one) and xdotool, xclip and ImageMagick's import.
//
// The program under test is $VEXTREL_PROGRAM when set, else
// $VEXTREL_BIN_DIR/vextrel, so the same tests can check an installed copy:
//   VEXTREL_PROGRAM=/tmp/root/usr/bin/vextrel tests/x11-session build/tests-bin/e2e_round_trips
// The real tools are looked for where that program looks for them: beside it,
// then in ../libexec/vextrel, then in $VEXTREL_BIN_DIR.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/common/TempFolder.h"

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The program under test and the folder of the real tools it goes with.
fs::path ProgramUnderTest();
fs::path RealTool(const std::string& name);

// Runs a helper program to its end (or kills it after `limit`) and returns
// its standard output; `status` gets its exit status, -1 when it was killed.
std::string Capture(const std::vector<std::string>& argv, int* status = nullptr,
                    std::chrono::milliseconds limit = 20s);
std::string Capture(const std::vector<std::string>& argv, int* status, std::chrono::milliseconds limit,
                    bool keepOutput);

// Polls `done` until it holds or `limit` has passed. True when it held.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s);

// The work files the program and its tools exchange data through.
const std::vector<std::string>& WorkFileNames();
// Those of them present in `folder`.
std::vector<std::string> WorkFilesIn(const fs::path& folder);

enum class Button { Vextrel, UnVextrel };

struct LaunchOptions {
  fs::path folder;                  // the program's working folder
  fs::path program = ProgramUnderTest();
  std::vector<std::string> env;     // extra NAME=VALUE settings, override the inherited ones
  std::vector<std::string> wrapper; // runs the program through these words (e.g. unshare)
  std::vector<std::string> args = {};  // the program's command line after its name
  bool minimized = false;              // the window opens minimised (mapped only once restored)
};

// One running copy of the program and the person using it.
class Desktop {
public:
  explicit Desktop(LaunchOptions options);
  explicit Desktop(const fs::path& folder) : Desktop(LaunchOptions{folder, ProgramUnderTest(), {}, {}}) {}
  ~Desktop();  // kills the program if it is still running
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  pid_t Pid() const { return pid_; }
  const std::string& Window() const { return window_; }

  // The editor's content. Short ASCII is typed, anything else pasted; either
  // replaces the whole text, as select-all followed by typing would.
  void SetText(const std::string& utf8);
  void TypeText(const std::string& ascii);
  void PasteText(const std::string& utf8);
  // Puts `utf8` in the primary selection and presses the middle button over
  // the editor, which pastes it there where the editor takes it.
  void MiddleClickPaste(const std::string& utf8);
  // Keys pressed in the editor, as xdotool names them ("ctrl+Home").
  void PressInEditor(const std::vector<std::string>& keys);
  // The editor's text as select-all and copy give it (line breaks as LF).
  std::string Text();
  // Polls the editor until its text differs from `before` and the command
  // that changed it has ended (its work files are gone).
  std::optional<std::string> WaitForTextOtherThan(const std::string& before,
                                                  std::chrono::milliseconds limit = 120s);

  void Click(Button button);
  // Two clicks of the left button `apart`, as a double click gives them.
  void DoubleClick(Button button, std::chrono::milliseconds apart);
  // Whether the button is drawn enabled (dark caption) or disabled (grey).
  bool LooksEnabled(Button button);
  // Moves the pointer over the editor, where the cursor shape can be read.
  void PointAtEditor();

  // The message box shown by this program, if one is up now.
  std::optional<std::string> MessageBoxWindow();
  // Waits for a message box and returns its whole text, selected with the
  // keys (Tab to the text, Ctrl+A) and copied with Ctrl+C.
  std::optional<std::string> WaitForMessage(std::chrono::milliseconds limit = 120s);
  // The text of the message box that is up, selected by dragging the mouse
  // across it and copied with Ctrl+C.
  std::optional<std::string> CopyMessageWithTheMouse();
  // Presses Enter on the box and waits until it has gone.
  bool DismissMessage() { return AnswerMessage("Return"); }
  // Presses `key` (as xdotool names it: "y" for Yes) on the box and waits
  // until it has gone.
  bool AnswerMessage(const std::string& key);

  // The passphrase dialog ("Set Passphrase" to seal, "Passphrase" to
  // reveal), if this program shows one now.
  std::optional<std::string> PassphraseDialog();
  // Waits for the passphrase dialog and answers it as a person would: types
  // `passphrase` into its field (and into the second one, when it asks
  // twice) and presses Enter; nothing: presses Escape (Cancel). False when no
  // dialog came, or it did not go.
  bool AnswerPassphrase(const std::optional<std::string>& passphrase,
                        std::chrono::milliseconds limit = 60s);
  // Whether the mark beside the buttons that says Vextrel seals is drawn.
  bool ShowsSealMark();

  // Saves a picture of the window, the mouse pointer off it, as `png`.
  void Screenshot(const fs::path& png);

  // Alt+F4 on the window; the exit status once the program has ended, or
  // nothing if it is still running after `limit`.
  std::optional<int> Close(std::chrono::milliseconds limit = 120s);
  std::optional<int> WaitForExit(std::chrono::milliseconds limit);
  bool Running();

private:
  void Activate(const std::string& window);
  void ClickAt(int x, int y);
  void SetClipboard(const std::string& utf8, const char* selection = "clipboard");
  std::optional<std::string> CopiedText(const std::vector<std::string>& keys,
                                        std::chrono::milliseconds limit);

  LaunchOptions options_;
  TempFolder scratch_;
  pid_t pid_ = -1;
  std::optional<int> exit_;
  std::string window_;
  int copies_ = 0;
};

// A folder holding a copy of the program under test with only the tools the
// test puts beside it; started from there, the program finds just those.
class ToolBench {
public:
  ToolBench();
  const fs::path& Program() const { return program_; }
  // Links the real tool of that name beside the program.
  void AddRealTool(const std::string& name);
  // A shell script under the tool's name. "$REAL" in it names the real tool.
  void AddFakeTool(const std::string& name, const std::string& script);
  // A PATH that holds none of the project's tools.
  static std::string BarePath();

private:
  TempFolder folder_;
  fs::path program_;
};

}  // namespace e2e
