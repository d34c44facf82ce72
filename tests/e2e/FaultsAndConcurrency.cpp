// Faults around the commands, seen in the window: a full or read-only
// working folder, a second copy of the program in the same folder, clicks
// and edits refused while a tool runs, closing the window in the middle, and
// the program ended by a signal in the middle.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "app/WorkFiles.h"
#include "tests/common/Desktop.h"

namespace e2e {
namespace {

const std::string kText = "Meet me at the old mill at nine.\nBring the map.";

// A file-system fault made by mounting a small tmpfs over the working folder
// in a mount namespace of the program's own, so nothing leaks out.
struct Mount {
  const char* name;
  const char* options;
  std::string text;
  std::string told;  // followed by the folder's path
};

class WorkingFolderFaults : public testing::TestWithParam<Mount> {};

TEST_P(WorkingFolderFaults, TheSaveFailsAndTheTextStays) {
  int status = 0;
  Capture({"unshare", "-m", "true"}, &status);
  if (status != 0) GTEST_SKIP() << "mount namespaces are not permitted here (needs root)";
  TempFolder work;
  const std::string dir = work.Path().string();
  Desktop desktop(LaunchOptions{
      work.Path(), ProgramUnderTest(), {},
      {"unshare", "-m", "sh", "-c",
       "mount -t tmpfs -o " + std::string(GetParam().options) + " tmpfs '" + dir + "' && cd '" + dir +
           "' && exec \"$0\" \"$@\""}});
  // The folder as the program sees it, inside its namespace.
  const fs::path seen = fs::path("/proc") / std::to_string(desktop.Pid()) / "root" / work.Path().relative_path();
  desktop.SetText(GetParam().text);

  desktop.Click(Button::Vextrel);
  const auto told = desktop.WaitForMessage();
  ASSERT_TRUE(told) << "no message box";
  // Why, and where: the folder the work files go to, or the file itself.
  EXPECT_NE(told->find(GetParam().told + dir), std::string::npos) << *told;
  ASSERT_TRUE(desktop.DismissMessage());
  EXPECT_EQ(desktop.Text(), GetParam().text);
  EXPECT_EQ(WorkFilesIn(seen), std::vector<std::string>{});
  EXPECT_EQ(desktop.Close(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Mounts, WorkingFolderFaults,
    testing::Values(Mount{"FullDuringTheSave", "size=16k", std::string(100 * 1024, 'x') + "\nend",
                          "Stream write error: the disk is full: "},
                    Mount{"ReadOnly", "ro,size=1m", kText, "Cannot create file Z.txt: the folder "}),
    [](const testing::TestParamInfo<Mount>& p) { return std::string(p.param.name); });

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t Lines(const fs::path& file) {
  const std::string text = Contents(file);
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// uuencode.com held at its start until the test lets it go, so a command
// stays in the middle for as long as the test looks at it.
class HeldTool : public testing::Test {
protected:
  void SetUp() override {
    bench_.AddFakeTool("uuencode.com", "echo \"$@\" >> '" + (control_.Path() / "started").string() + "'\nwhile [ ! -e '" +
                                           (control_.Path() / "go").string() +
                                           "' ]; do sleep 0.05; done\nexec \"$REAL\" \"$@\"");
    bench_.AddFakeTool("texto.exe", "echo \"$@\" >> '" + (control_.Path() / "texto-runs").string() +
                                        "'\nexec \"$REAL\" \"$@\"");
    bench_.AddRealTool("uudecode.com");
  }
  LaunchOptions Held() { return {work_.Path(), bench_.Program(), {ToolBench::BarePath()}, {}}; }
  bool Started() { return WaitUntil([&] { return fs::exists(control_.Path() / "started"); }, 30s); }
  void Release() { std::ofstream(control_.Path() / "go") << ""; }

  TempFolder work_;
  TempFolder control_;
  ToolBench bench_;
};

TEST_F(HeldTool, WhileACommandRunsTheButtonsAndTheEditorRefuseAndNothingChanges) {
  Desktop desktop(Held());
  desktop.SetText(kText);
  desktop.Click(Button::Vextrel);
  ASSERT_TRUE(Started());
  const auto saved = Contents(work_.Path() / "Z.txt");
  ASSERT_EQ(WorkFilesIn(work_.Path()), std::vector<std::string>{"Z.txt"});

  // The buttons stay as they were (disabling them would move the focus),
  // and a click on either starts nothing and says nothing.
  EXPECT_TRUE(desktop.LooksEnabled(Button::Vextrel));
  EXPECT_TRUE(desktop.LooksEnabled(Button::UnVextrel));
  desktop.Click(Button::UnVextrel);
  desktop.Click(Button::Vextrel);
  EXPECT_FALSE(WaitUntil([&] { return desktop.MessageBoxWindow().has_value(); }, 1500ms))
      << desktop.WaitForMessage(1s).value_or("");
  EXPECT_EQ(Lines(control_.Path() / "started"), 1u) << "a second encode started";
  EXPECT_FALSE(fs::exists(control_.Path() / "texto-runs")) << "a decode started";
  EXPECT_EQ(WorkFilesIn(work_.Path()), std::vector<std::string>{"Z.txt"});
  EXPECT_EQ(Contents(work_.Path() / "Z.txt"), saved);

  // Nor does the editor take anything: the command's result replaces its
  // text, and whatever went in meanwhile would vanish with it. Its text can
  // still be selected and copied.
  const std::string shown = desktop.Text();
  EXPECT_EQ(shown, "BEGIN\n" + kText);
  desktop.TypeText("typed while it ran");
  desktop.PasteText("pasted while it ran");
  desktop.MiddleClickPaste("middle-clicked while it ran");
  desktop.PressInEditor({"ctrl+End", "Return", "x", "ctrl+z", "ctrl+Home", "Delete", "BackSpace", "ctrl+x"});
  EXPECT_EQ(desktop.Text(), shown);

  Release();
  const auto disguised = desktop.WaitForTextOtherThan(kText);
  ASSERT_TRUE(disguised);
  EXPECT_EQ(Lines(control_.Path() / "started"), 1u);
  EXPECT_EQ(Lines(control_.Path() / "texto-runs"), 1u);
  EXPECT_EQ(WorkFilesIn(work_.Path()), std::vector<std::string>{});
  desktop.Click(Button::UnVextrel);
  EXPECT_EQ(desktop.WaitForTextOtherThan(*disguised).value_or(""), kText);
  // Once the command has ended the editor takes edits again.
  desktop.MiddleClickPaste(" Come alone.");
  EXPECT_EQ(desktop.Text(), kText + " Come alone.");
  EXPECT_EQ(desktop.Close(), 0);
}

TEST_F(HeldTool, ASecondCopyInTheSameFolderRefusesAndChangesNothing) {
  Desktop first(Held());
  first.SetText(kText);
  first.Click(Button::Vextrel);
  ASSERT_TRUE(Started());

  Desktop second(work_.Path());
  // Both copies open at the same place: put the second beside the first.
  Capture({"xdotool", "windowmove", "--sync", second.Window(), "830", "223"});
  const std::string mine = "the second copy's own text";
  second.SetText(mine);
  second.Click(Button::Vextrel);
  const auto told = second.WaitForMessage();
  ASSERT_TRUE(told);
  EXPECT_EQ(*told, "Another vextrel window is working in this folder: try again once it is done.\n\n"
                   "Another conversion is running in this folder.");
  ASSERT_TRUE(second.DismissMessage());
  EXPECT_EQ(second.Text(), mine);

  Release();
  const auto disguised = first.WaitForTextOtherThan(kText);
  ASSERT_TRUE(disguised);
  EXPECT_EQ(WorkFilesIn(work_.Path()), std::vector<std::string>{});
  first.Click(Button::UnVextrel);
  EXPECT_EQ(first.WaitForTextOtherThan(*disguised).value_or(""), kText);
  EXPECT_EQ(first.Close(), 0);
  EXPECT_EQ(second.Close(), 0);
}

TEST_F(HeldTool, ClosingDuringACommandLetsItFinishThenTheProgramEnds) {
  Desktop desktop(Held());
  desktop.SetText(kText);
  desktop.Click(Button::Vextrel);
  ASSERT_TRUE(Started());
  EXPECT_FALSE(desktop.Close(1500ms)) << "the program ended in the middle of a command";

  Release();
  EXPECT_EQ(desktop.WaitForExit(60s), 0);
  std::ifstream runs(control_.Path() / "texto-runs");
  std::string run;
  EXPECT_TRUE(std::getline(runs, run)) << "the command stopped before its second tool";
  EXPECT_EQ(WorkFilesIn(work_.Path()), std::vector<std::string>{});
}

// A tool that does not end: the second close asks whether to stop it. No
// waits on; Yes stops it, the command fails without a word, and the program
// ends.
TEST_F(HeldTool, ASecondCloseAsksWhetherToStopTheToolAndYesStopsIt) {
  Desktop desktop(Held());
  desktop.SetText(kText);
  desktop.Click(Button::Vextrel);
  ASSERT_TRUE(Started());
  EXPECT_FALSE(desktop.Close(1500ms)) << "the first close ended the program in the middle of a command";
  EXPECT_FALSE(desktop.MessageBoxWindow()) << "the first close asked";

  const auto asks = [&] { return WaitUntil([&] { return desktop.MessageBoxWindow().has_value(); }, 30s); };
  EXPECT_FALSE(desktop.Close(0ms));
  const auto asked = desktop.WaitForMessage(30s);
  ASSERT_TRUE(asked) << "the second close did not ask";
  EXPECT_NE(asked->find("Stop the tool now?"), std::string::npos) << *asked;
  ASSERT_TRUE(desktop.AnswerMessage("n"));
  EXPECT_FALSE(desktop.WaitForExit(1500ms)) << "No stopped the command";
  EXPECT_EQ(WorkFilesIn(work_.Path()), std::vector<std::string>{"Z.txt"});

  EXPECT_FALSE(desktop.Close(0ms));
  ASSERT_TRUE(asks()) << "the third close did not ask";
  ASSERT_TRUE(desktop.AnswerMessage("y"));
  EXPECT_EQ(desktop.WaitForExit(30s), 0);
  EXPECT_EQ(Lines(control_.Path() / "started"), 1u);
  EXPECT_FALSE(fs::exists(control_.Path() / "texto-runs")) << "the command went on after its tool was stopped";
  EXPECT_EQ(WorkFilesIn(work_.Path()), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(work_.Path() / kWorkJournal));
}

// A double click on a button acts once, even when its command ended before
// the second click (a short text's does, well within the 350 ms); a key
// pressed right after a command acts again.
TEST(Clicks, ADoubleClickActsOnceAndTheKeysActEachTime) {
  // The toolkit's double-click time is 400 ms on this display (no desktop
  // settings): a click after it is a click of its own.
  constexpr auto kPastADoubleClick = 1500ms;
  TempFolder work;
  Desktop desktop(work.Path());
  desktop.SetText(kText);
  desktop.DoubleClick(Button::Vextrel, 350ms);
  const auto once = desktop.WaitForTextOtherThan(kText);
  ASSERT_TRUE(once) << desktop.WaitForMessage(1s).value_or("no result");
  // Tab from the editor to Vextrel, then Space.
  desktop.PressInEditor({"Tab", "space"});
  const auto twice = desktop.WaitForTextOtherThan(*once);
  ASSERT_TRUE(twice) << "the key did not act right after a command";

  std::this_thread::sleep_for(kPastADoubleClick);
  desktop.Click(Button::UnVextrel);
  EXPECT_EQ(desktop.WaitForTextOtherThan(*twice).value_or(""), *once);
  std::this_thread::sleep_for(kPastADoubleClick);
  desktop.Click(Button::UnVextrel);
  EXPECT_EQ(desktop.WaitForTextOtherThan(*once).value_or(""), kText) << "the double click disguised twice";
  EXPECT_EQ(WorkFilesIn(work.Path()), std::vector<std::string>{});
  EXPECT_EQ(desktop.Close(), 0);
}

// Whether any process of `group` is alive (a zombie is not).
bool GroupAlive(pid_t group) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = Contents(entry.path() / "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    int itsGroup = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d %d", &state, &parent, &itsGroup) == 3 && itsGroup == group &&
        state != 'Z')
      return true;
  }
  return false;
}

// A logout, a closed terminal or a kill ends the program in the middle of a
// command: the tool goes at once, with whatever it started, and the work
// files with it. SIGKILL gives the program no say: the tool still goes (the
// system stops it when its window's process ends), only the work files
// written so far stay.
struct Ending {
  const char* name;
  int signal;
  const char* tool;  // texto.exe, after it has written its process id
  std::vector<std::string> left;
};

class EndedBySignal : public testing::TestWithParam<Ending> {};

TEST_P(EndedBySignal, TheToolGoesAndSoDoTheWorkFiles) {
  const Ending& ending = GetParam();
  TempFolder work;
  TempFolder control;
  ToolBench bench;
  bench.AddRealTool("uuencode.com");
  const fs::path pidFile = control.Path() / "pid";
  bench.AddFakeTool("texto.exe", "echo $$ > '" + pidFile.string() + ".new' && mv '" + pidFile.string() + ".new' '" +
                                     pidFile.string() + "'\n" + ending.tool);
  Desktop desktop(LaunchOptions{work.Path(), bench.Program(), {ToolBench::BarePath()}, {}});
  desktop.SetText(kText);
  desktop.Click(Button::Vextrel);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(pidFile); }, 30s));
  const pid_t tool = std::stoi(Contents(pidFile));
  ASSERT_TRUE(GroupAlive(tool));
  EXPECT_EQ(WorkFilesIn(work.Path()), (std::vector<std::string>{"Z.txt", "Z.UUE"}));

  ASSERT_EQ(kill(desktop.Pid(), ending.signal), 0);
  EXPECT_EQ(desktop.WaitForExit(30s), 128 + ending.signal);
  EXPECT_TRUE(WaitUntil([&] { return !GroupAlive(tool); }, 10s)) << "the tool outlived the program";
  EXPECT_EQ(WorkFilesIn(work.Path()), ending.left);
  EXPECT_EQ(fs::exists(work.Path() / kWorkJournal), !ending.left.empty());
  if (ending.left.empty()) return;

  // What the killed command left is its own, by its journal: the next
  // command, of the other kind, removes it and runs.
  Desktop next(work.Path());
  next.SetText(kText);
  next.Click(Button::UnVextrel);
  const auto told = next.WaitForMessage();
  ASSERT_TRUE(told) << "no message box";
  EXPECT_NE(told->find("does not hold disguised text"), std::string::npos) << *told;
  ASSERT_TRUE(next.DismissMessage());
  EXPECT_EQ(WorkFilesIn(work.Path()), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(work.Path() / kWorkJournal));
  EXPECT_EQ(next.Close(), 0);
}

// The work files hold the user's text, plain or barely covered: whatever the
// umask, they are the owner's alone, the program's save and the tools'
// outputs alike. Each tool is the real one, followed by a look at the modes.
TEST(WorkFileModes, TheWorkFilesAreTheOwnersAloneWhateverTheUmask) {
  TempFolder work;
  TempFolder control;
  ToolBench bench;
  const std::string modes = (control.Path() / "modes").string();
  const auto thenModes = [&](const std::string& files) {
    return "\"$REAL\" \"$@\" || exit\nstat -c '%n %a' " + files + " >> '" + modes + "'";
  };
  bench.AddFakeTool("uuencode.com", thenModes("Z.txt Z.UUE"));
  bench.AddRealTool("texto.exe");
  bench.AddFakeTool("uudecode.com", thenModes("Z.txt Z1.UUE TEXTO.OUT"));
  Desktop desktop(LaunchOptions{work.Path(), bench.Program(), {ToolBench::BarePath()},
                                {"sh", "-c", "umask 022 && exec \"$0\" \"$@\""}});
  desktop.SetText(kText);
  desktop.Click(Button::Vextrel);
  const auto disguised = desktop.WaitForTextOtherThan(kText);
  ASSERT_TRUE(disguised) << desktop.WaitForMessage(1s).value_or("no result");
  desktop.Click(Button::UnVextrel);
  EXPECT_EQ(desktop.WaitForTextOtherThan(*disguised).value_or(""), kText);
  EXPECT_EQ(Contents(modes), "Z.txt 600\nZ.UUE 600\nZ.txt 600\nZ1.UUE 600\nTEXTO.OUT 600\n");
  EXPECT_EQ(desktop.Close(), 0);
}

// The tool of the first three starts a process of its own, which goes with it.
INSTANTIATE_TEST_SUITE_P(
    Signals, EndedBySignal,
    testing::Values(Ending{"Terminate", SIGTERM, "sleep 600 & wait", {}},
                    Ending{"HangUp", SIGHUP, "sleep 600 & wait", {}},
                    Ending{"Interrupt", SIGINT, "sleep 600 & wait", {}},
                    Ending{"Kill", SIGKILL, "exec sleep 600", {"Z.txt", "Z.UUE"}}),
    [](const testing::TestParamInfo<Ending>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace e2e
