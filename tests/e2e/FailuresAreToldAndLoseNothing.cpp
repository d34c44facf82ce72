// Whatever goes wrong in a command, the person sees one message box naming
// what failed, the editor keeps the text it had, and no work file is left.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/WorkFiles.h"
#include "tests/common/Desktop.h"

namespace e2e {
namespace {

const std::string kText = "Meet me at the old mill at nine.\nBring the map.";

// Garbage in place of a tool's output file, named after the ">" of its
// command line, with a zero exit status.
const char* const kGarbage = "for a; do last=$a; done; head -c 3000 /dev/urandom > \"${last#*>}\"; exit 0";

struct Failure {
  const char* name;
  Button button;
  // Prepares the folder and the tools; returns the program to start.
  std::function<LaunchOptions(const fs::path& work, ToolBench& bench)> setUp;
  std::string told;        // part of the message text
  std::string lead;        // the sentence in the user's words that leads it
  bool disguiseFirst = false;  // encode with the real tools first, then damage the text
  // Files of the user's own at work files' names, which must stay as they are.
  std::vector<std::string> usersFiles = {};
};

constexpr const char* kUsersFilesLead =
    "Files of yours in this folder have the names vextrel works with, so it has left them alone and done nothing.";

const std::vector<std::string> kAllWorkFileNames{"Z.txt", "Z.UUE", "Z1.txt", "Z1.UUE", "TEXTO.OUT"};

std::string UsersOwn(const std::string& name) { return "the user's own " + name + "\n"; }

LaunchOptions Default(const fs::path& work, ToolBench&) { return {work, ProgramUnderTest(), {}, {}}; }

LaunchOptions FromBench(const fs::path& work, ToolBench& bench) {
  return {work, bench.Program(), {ToolBench::BarePath()}, {}};
}

class Failures : public testing::TestWithParam<Failure> {};

TEST_P(Failures, OneMessageNamesWhatFailedAndTheTextStays) {
  const Failure& failure = GetParam();
  TempFolder work;
  ToolBench bench;
  for (const std::string& name : failure.usersFiles) std::ofstream(work.Path() / name) << UsersOwn(name);
  Desktop desktop(failure.setUp(work.Path(), bench));
  desktop.SetText(kText);
  std::string before = kText;
  if (failure.disguiseFirst) {
    desktop.Click(Button::Vextrel);
    const auto disguised = desktop.WaitForTextOtherThan(kText);
    ASSERT_TRUE(disguised);
    // Change the fourth word, as a person editing the text would.
    desktop.PressInEditor({"ctrl+Home", "ctrl+Right", "ctrl+Right", "ctrl+Right", "shift+ctrl+Right"});
    Capture({"xdotool", "type", "zigzag "});
    ASSERT_TRUE(WaitUntil([&] { return (before = desktop.Text()) != *disguised; }, 10s));
  }

  desktop.Click(failure.button);
  const auto told = desktop.WaitForMessage();
  ASSERT_TRUE(told) << "no message box";
  EXPECT_NE(told->find(failure.told), std::string::npos) << *told;
  // Every failure in the same frame, led by a sentence in the user's words:
  // what could not be done, why, and that nothing was lost.
  EXPECT_TRUE(told->starts_with(failure.lead + "\n\n" +
                                (failure.button == Button::Vextrel ? "The text could not be disguised.\n\n"
                                                                   : "The text could not be turned back.\n\n")))
      << *told;
  EXPECT_TRUE(told->ends_with("\n\nThe text is as it was.")) << *told;
  ASSERT_TRUE(desktop.DismissMessage());
  EXPECT_FALSE(WaitUntil([&] { return desktop.MessageBoxWindow().has_value(); }, 1500ms))
      << "a second message box: " << desktop.WaitForMessage(1s).value_or("");

  EXPECT_EQ(desktop.Text(), before);
  // The editor takes edits again once the failed command has ended.
  desktop.PressInEditor({"ctrl+End", "x"});
  EXPECT_EQ(desktop.Text(), before + "x");
  std::vector<std::string> left = WorkFilesIn(work.Path());
  std::erase_if(left, [&](const std::string& name) { return fs::is_directory(work.Path() / name); });
  EXPECT_EQ(left, failure.usersFiles);
  for (const std::string& name : failure.usersFiles) {
    std::ifstream in(work.Path() / name, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), UsersOwn(name)) << name;
  }
  EXPECT_FALSE(fs::exists(work.Path() / kWorkJournal));
  EXPECT_EQ(desktop.Close(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Failures,
    testing::Values(
        Failure{"ToolMissing", Button::Vextrel,
                [](const fs::path& work, ToolBench& bench) {
                  bench.AddRealTool("uuencode.com");
                  return FromBench(work, bench);
                },
                "Could not start the RunTime Module: \"texto.exe\" Z.UUE>Z1.txt\nNo such file or directory",
                "vextrel could not start one of its tools, so nothing was done: it may not be installed whole."},
        Failure{"ToolNotExecutable", Button::Vextrel,
                [](const fs::path& work, ToolBench& bench) {
                  bench.AddRealTool("uuencode.com");
                  bench.AddFakeTool("texto.exe", "exit 0");
                  fs::permissions(bench.Program().parent_path() / "texto.exe",
                                  fs::perms::owner_read | fs::perms::owner_write);
                  return FromBench(work, bench);
                },
                "Could not start the RunTime Module: \"texto.exe\" Z.UUE>Z1.txt\nPermission denied",
                "vextrel could not start one of its tools, so nothing was done: it may not be installed whole."},
        Failure{"ToolFails", Button::Vextrel,
                [](const fs::path& work, ToolBench& bench) {
                  bench.AddRealTool("uuencode.com");
                  bench.AddFakeTool("texto.exe", "echo 'texto.exe: out of words' >&2; exit 2");
                  return FromBench(work, bench);
                },
                "texto.exe: out of words", "Something went wrong: the lines below say what."},
        Failure{"ToolKilledBySignal", Button::Vextrel,
                [](const fs::path& work, ToolBench& bench) {
                  bench.AddFakeTool("uuencode.com", "kill -9 $$");
                  return FromBench(work, bench);
                },
                "uuencode.com was stopped by signal 9", "One of vextrel's tools was stopped before it finished."},
        Failure{"PlainTextTurnedBack", Button::UnVextrel, Default, "does not hold disguised text",
                "This text holds no disguised message."},
        // A word changed before the text's header is certain leaves no
        // disguised text to find.
        Failure{"DamagedDisguisedText", Button::UnVextrel, Default, "texto.exe",
                "This text holds no disguised message.", true},
        Failure{"GarbageBeforeTheLastTool", Button::UnVextrel,
                [](const fs::path& work, ToolBench& bench) {
                  bench.AddRealTool("uuencode.com");
                  bench.AddRealTool("uudecode.com");
                  // Disguises for real, but reveals random bytes.
                  bench.AddFakeTool("texto.exe", std::string("[ \"$1\" = -u ] || exec \"$REAL\" \"$@\"\n") + kGarbage);
                  return FromBench(work, bench);
                },
                "uudecode.com", "The turned-back text is damaged, so it cannot be given back.", true},
        Failure{"FolderAtAWorkName", Button::Vextrel,
                [](const fs::path& work, ToolBench& bench) {
                  fs::create_directory(work / "Z.txt");
                  return Default(work, bench);
                },
                "holds Z.txt, which this program did not write",
                kUsersFilesLead},
        Failure{"SaveCannotCreateInTheFolder", Button::Vextrel,
                [](const fs::path& work, ToolBench& bench) {
                  // Root may write anywhere: as root the program runs as nobody.
                  fs::permissions(work, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                            fs::perms::others_exec);
                  LaunchOptions options = Default(work, bench);
                  if (geteuid() == 0) options.wrapper = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
                  return options;
                },
                "Cannot create file Z.txt: the folder ", "vextrel cannot write its work files in this folder."},
        // Files named as work files that the program did not write are the
        // user's: neither command touches them, and each says what to do.
        Failure{"UsersFilesAtTheWorkNamesEncode", Button::Vextrel, Default,
                "holds Z.txt, Z.UUE and Z1.txt, which this program did not write", kUsersFilesLead, false,
                kAllWorkFileNames},
        Failure{"UsersFilesAtTheWorkNamesDecode", Button::UnVextrel, Default,
                "holds Z.txt, Z1.UUE and TEXTO.OUT, which this program did not write", kUsersFilesLead, false,
                kAllWorkFileNames},
        Failure{"UsersFileAtOneWorkName", Button::UnVextrel, Default,
                "holds TEXTO.OUT, which this program did not write. It works through a file of that name and "
                "would overwrite and then delete it, so it has not started: rename or move it",
                kUsersFilesLead, false, {"TEXTO.OUT"}}),
    [](const testing::TestParamInfo<Failure>& p) { return std::string(p.param.name); });

// A revealed text holding a NUL, which the editor cannot hold: the editor
// shows the text before it, a message says at what byte it was cut, and one
// Ctrl+Z brings the disguised text back.
struct Zeros {
  const char* name;
  std::string original;  // the text that was disguised
  std::size_t offset;    // of its first NUL
  std::string shown;     // what the editor shows of it
};

class RevealedNul : public testing::TestWithParam<Zeros> {};

TEST_P(RevealedNul, IsToldAndTheDisguisedTextIsOneUndoAway) {
  const Zeros& zeros = GetParam();
  TempFolder work;
  // Disguised from a shell, as the program does it.
  std::ofstream(work.Path() / "Z.txt", std::ios::binary) << "BEGIN\r\n" + zeros.original;
  int status = -1;
  Capture({"sh", "-c", "cd \"$0\" && \"$1\" -o Z.txt && \"$2\" 'Z.UUE>Z1.txt'", work.Path().string(),
           RealTool("uuencode.com").string(), RealTool("texto.exe").string()},
          &status);
  ASSERT_EQ(status, 0);
  std::ifstream in(work.Path() / "Z1.txt", std::ios::binary);
  const std::string disguised((std::istreambuf_iterator<char>(in)), {});
  for (const auto& name : WorkFilesIn(work.Path())) fs::remove(work.Path() / name);

  Desktop desktop(work.Path());
  desktop.SetText(disguised);
  const std::string before = desktop.Text();
  desktop.Click(Button::UnVextrel);
  const auto told = desktop.WaitForMessage();
  ASSERT_TRUE(told) << "no message box";
  EXPECT_NE(told->find("byte offset " + std::to_string(zeros.offset) + ", where a NUL byte stands"),
            std::string::npos)
      << *told;
  ASSERT_TRUE(desktop.DismissMessage());
  EXPECT_EQ(desktop.Text(), zeros.shown);
  EXPECT_EQ(WorkFilesIn(work.Path()), std::vector<std::string>{});

  desktop.PressInEditor({"ctrl+z"});
  EXPECT_EQ(desktop.Text(), before);
  EXPECT_EQ(desktop.Close(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RevealedNul,
    testing::Values(Zeros{"AtTheStart", std::string("\0\0\0\0 zeros", 10), 0, ""},
                    Zeros{"InTheMiddle", std::string("Meet me\r\nat nine\0and more", 25), 16, "Meet me\nat nine"}),
    [](const testing::TestParamInfo<Zeros>& p) { return std::string(p.param.name); });

// A person reporting a failure pastes the message: its text can be selected
// with the keys or the mouse and copied, whole and exact.
TEST(Messages, TheTextOfAMessageCanBeSelectedWithKeysOrMouseAndCopied) {
  TempFolder work;
  fs::create_directory(work.Path() / "Z.txt");
  Desktop desktop(work.Path());
  desktop.SetText(kText);
  desktop.Click(Button::Vextrel);
  const std::string message = std::string(kUsersFilesLead) + "\n\nThe text could not be disguised.\n\nThe folder " +
                              work.Path().string() +
                              " holds Z.txt, which this program did not write. It works through a file of that name "
                              "and would overwrite and then delete it, so it has not started: rename or move it, or "
                              "start the program in another folder.\n\nThe text is as it was.";
  EXPECT_EQ(desktop.WaitForMessage().value_or("nothing copied with the keys"), message);
  EXPECT_EQ(desktop.CopyMessageWithTheMouse().value_or("nothing copied with the mouse"), message);
  ASSERT_TRUE(desktop.DismissMessage());
  EXPECT_EQ(desktop.Close(), 0);
}

}  // namespace
}  // namespace e2e
