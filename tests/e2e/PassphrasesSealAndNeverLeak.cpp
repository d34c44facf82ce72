// A passphrase set in the window (Ctrl+Shift+P) makes Vextrel seal; a sealed
// text asks for it where none is set, a wrong one asked for is told and
// forgotten, a wrong one set is told and kept (sealing goes on), and Cancel
// leaves the text as it was. The passphrase reaches texto.exe through
// a pipe only: never a child's command line or environment, never a file.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/common/CoreDumps.h"
#include "tests/common/Desktop.h"

namespace e2e {
namespace {

const std::string kText = "Meet me at the old mill at nine.\nBring the map.";
const std::string kPassphrase = "lantern over the north harbour";
const std::string kWrong = "lantern over the south harbour";

// Each tool as a stand-in that records its own /proc entries and the
// arguments it was given, then becomes the real tool.
void RecordingTools(ToolBench& bench, const fs::path& records) {
  for (const std::string tool : {"uuencode.com", "texto.exe", "uudecode.com"}) {
    const std::string stem = "'" + records.string() + "'/$(date +%s%N)-" + tool;
    bench.AddFakeTool(tool, "cat /proc/$$/cmdline > " + stem + ".cmdline\n" +
                                "cat /proc/$$/environ > " + stem + ".environ\n" +
                                "printf '%s ' \"$@\" > " + stem + ".args\n" +
                                "exec \"$REAL\" \"$@\"");
  }
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The files under `folder` whose bytes hold `secret`.
std::vector<std::string> FilesHolding(const fs::path& folder, const std::string& secret) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && ReadAll(entry.path()).find(secret) != std::string::npos)
      found.push_back(entry.path().string());
  }
  return found;
}

// The arguments each tool got, in the order they ran: "tool: args".
std::vector<std::string> ToolCalls(const fs::path& records) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(records))
    if (entry.path().extension() == ".args") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> calls;
  for (const fs::path& file : files) {
    const std::string stem = file.stem().string();
    calls.push_back(stem.substr(stem.find('-') + 1) + ": " + ReadAll(file));
  }
  return calls;
}

struct Case {
  const char* name;
  bool set;    // a passphrase is set with Ctrl+Shift+P before Vextrel
  bool fresh;  // UnVextrel runs in a second copy of the program, where none is set
  // What the person types each time UnVextrel asks, in order; nothing: Cancel.
  std::vector<std::optional<std::string>> answers;
  bool revealed;  // the text comes back in the end
  // Set in the second copy before UnVextrel, where that one is the wrong one.
  std::optional<std::string> setToReveal = std::nullopt;
  // A passphrase is set only after Vextrel, so UnVextrel meets a text that
  // is not sealed: it reveals it, then says so in this note.
  bool setAfter = false;
  std::string note = {};
};

const std::string kNotSealedNote =
    "This text was not sealed: anyone could have written it.\n\nThe text was turned back.\n\n"
    "texto.exe: warning: Z.txt: not sealed, although a passphrase was given: anyone could have written it";

class Passphrases : public testing::TestWithParam<Case> {};

TEST_P(Passphrases, SealRevealAndLeaveNoTrace) {
  const Case& c = GetParam();
  TempFolder work, home, records;
  ToolBench bench;
  RecordingTools(bench, records.Path());
  const LaunchOptions options{work.Path(), bench.Program(), {ToolBench::BarePath(), "HOME=" + home.Path().string()}, {}};
  auto sealer = std::make_unique<Desktop>(options);
  EXPECT_FALSE(sealer->ShowsSealMark());
  sealer->SetText(kText);
  if (c.set) {
    sealer->PressInEditor({"ctrl+shift+p"});
    ASSERT_TRUE(sealer->AnswerPassphrase(kPassphrase)) << "no passphrase dialog on Ctrl+Shift+P";
    EXPECT_TRUE(WaitUntil([&] { return sealer->ShowsSealMark(); }, 5s)) << "no seal mark";
  }
  sealer->Click(Button::Vextrel);
  const auto disguised = sealer->WaitForTextOtherThan(kText);
  ASSERT_TRUE(disguised) << "no result; message: " << sealer->WaitForMessage(1s).value_or("none");

  std::unique_ptr<Desktop> fresh;
  if (c.fresh) {
    EXPECT_EQ(sealer->Close(), 0);
    fresh = std::make_unique<Desktop>(options);
    fresh->SetText(*disguised);
  }
  Desktop& revealer = c.fresh ? *fresh : *sealer;
  if (c.setAfter) {
    revealer.PressInEditor({"ctrl+shift+p"});
    ASSERT_TRUE(revealer.AnswerPassphrase(kPassphrase)) << "no passphrase dialog on Ctrl+Shift+P";
    EXPECT_TRUE(WaitUntil([&] { return revealer.ShowsSealMark(); }, 5s)) << "no seal mark";
  }
  std::string now = *disguised;
  if (c.setToReveal) {
    revealer.PressInEditor({"ctrl+shift+p"});
    ASSERT_TRUE(revealer.AnswerPassphrase(*c.setToReveal));
    EXPECT_TRUE(WaitUntil([&] { return revealer.ShowsSealMark(); }, 5s));
    revealer.Click(Button::UnVextrel);
    EXPECT_EQ(revealer.WaitForMessage().value_or("no message"),
              "The passphrase does not open this text, or the text was changed on its way.\n\n"
              "The text could not be turned back.\n\ntexto.exe: cannot reveal: Z.txt: wrong passphrase, or the "
              "text was changed\n\nThe passphrase you set is kept: Vextrel still seals with it. Forget "
              "Passphrase, in the text's menu, ends it.\n\nThe text is as it was.");
    ASSERT_TRUE(revealer.DismissMessage());
    EXPECT_TRUE(revealer.ShowsSealMark()) << "a failed reveal ended sealing";
    // What Vextrel writes next is sealed still.
    revealer.SetText(kText);
    revealer.Click(Button::Vextrel);
    ASSERT_TRUE(revealer.WaitForTextOtherThan(kText)) << revealer.WaitForMessage(1s).value_or("none");
    const std::vector<std::string> calls = ToolCalls(records.Path());
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(calls.back().starts_with("texto.exe: --passphrase-fd=")) << calls.back();
    EXPECT_TRUE(calls.back().ends_with(" Z.UUE>Z1.txt ")) << calls.back();
    revealer.SetText(*disguised);
  }
  for (const auto& answer : c.answers) {
    SCOPED_TRACE(answer.value_or("Cancel"));
    revealer.Click(Button::UnVextrel);
    ASSERT_TRUE(revealer.AnswerPassphrase(answer)) << "UnVextrel did not ask for the passphrase";
    if (answer == kWrong) {
      EXPECT_EQ(revealer.WaitForMessage().value_or("no message"),
                "The passphrase does not open this text, or the text was changed on its way.\n\n"
                "The text could not be turned back.\n\ntexto.exe: cannot reveal: Z.txt: wrong passphrase, or the "
                "text was changed\n\nThe text is as it was.");
      ASSERT_TRUE(revealer.DismissMessage());
      EXPECT_FALSE(revealer.ShowsSealMark()) << "a wrong passphrase is kept";
    } else if (!answer) {
      EXPECT_FALSE(WaitUntil([&] { return revealer.MessageBoxWindow().has_value(); }, 1500ms))
          << "Cancel is told: " << revealer.WaitForMessage(1s).value_or("");
    }
  }
  if (c.revealed) {
    if (c.answers.empty()) revealer.Click(Button::UnVextrel);
    // The note comes once the text is back, which then shows.
    if (!c.note.empty()) {
      EXPECT_EQ(revealer.WaitForMessage().value_or("no message"), c.note);
      ASSERT_TRUE(revealer.DismissMessage());
    }
    now = revealer.WaitForTextOtherThan(*disguised).value_or(revealer.WaitForMessage(1s).value_or("nothing"));
    EXPECT_EQ(now, kText);
    // A passphrase given to reveal stays set, for the answer.
    EXPECT_EQ(revealer.ShowsSealMark(), c.set || c.setAfter);
  } else if (!c.setToReveal) {
    EXPECT_EQ(revealer.Text(), *disguised);
  }
  EXPECT_FALSE(revealer.MessageBoxWindow());
  EXPECT_EQ(WorkFilesIn(work.Path()), std::vector<std::string>{});
  EXPECT_EQ(revealer.Close(), 0);

  // Every child's command line and environment, and every file left in the
  // folder and the home folder: no passphrase, right or wrong. (The records
  // are the children's own: each environment holds the window's HOME.)
  for (const auto& entry : fs::directory_iterator(records.Path())) {
    if (entry.path().extension() == ".environ") {
      EXPECT_NE(ReadAll(entry.path()).find("HOME=" + home.Path().string()), std::string::npos) << entry.path();
    }
  }
  for (const std::string& secret : {kPassphrase, kWrong}) {
    EXPECT_EQ(FilesHolding(records.Path(), secret), std::vector<std::string>{});
    EXPECT_EQ(FilesHolding(work.Path(), secret), std::vector<std::string>{});
    EXPECT_EQ(FilesHolding(home.Path(), secret), std::vector<std::string>{});
  }
  const std::vector<std::string> calls = ToolCalls(records.Path());
  if (c.setAfter) {
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[1], "texto.exe: Z.UUE>Z1.txt ");
    EXPECT_TRUE(calls[2].starts_with("texto.exe: --passphrase-fd=")) << calls[2];
  } else if (!c.set) {
    // Without a passphrase the commands are exactly today's.
    EXPECT_EQ(calls, (std::vector<std::string>{"uuencode.com: -o Z.txt ", "texto.exe: Z.UUE>Z1.txt ",
                                                "texto.exe: -u Z.txt>Z1.UUE ", "uudecode.com: -o Z1.UUE "}));
  } else {
    ASSERT_GE(calls.size(), 2u);
    EXPECT_TRUE(calls[1].starts_with("texto.exe: --passphrase-fd=")) << calls[1];
    EXPECT_TRUE(calls[1].ends_with(" Z.UUE>Z1.txt ")) << calls[1];
  }
}

// The window holding a passphrase keeps it in memory that core dumps leave
// out, no longer allows itself a core, and so dies on a signal without one
// (started allowed any core, as a developer's shell may).
TEST(PassphraseMemory, TheWindowHoldingAPassphraseLeavesNoCoreDump) {
  for (const int signal : {SIGABRT, SIGSEGV}) {
    SCOPED_TRACE(::strsignal(signal));
    TempFolder work;
    Desktop window(LaunchOptions{work.Path(), ProgramUnderTest(), {}, {"prlimit", "--core=unlimited"}});
    const pid_t pid = window.Pid();
    EXPECT_FALSE(core_dumps::HasMappingLeftOutOfDumps(pid));
    if (core_dumps::kStartsAllowedCores) {
      EXPECT_EQ(core_dumps::CoreSizeLimit(pid), "unlimited");
    }
    window.PressInEditor({"ctrl+shift+p"});
    ASSERT_TRUE(window.AnswerPassphrase(kPassphrase));
    ASSERT_TRUE(WaitUntil([&] { return window.ShowsSealMark(); }, 5s));
    EXPECT_TRUE(core_dumps::HasMappingLeftOutOfDumps(pid));
    EXPECT_EQ(core_dumps::CoreSizeLimit(pid), "0");
    ::kill(pid, signal);
    EXPECT_TRUE(window.WaitForExit(30s).has_value());
    EXPECT_EQ(core_dumps::CoresIn(work.Path()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Passphrases,
    testing::Values(Case{"NoneSet", false, false, {}, true},
                    Case{"RevealedWithThePassphraseSet", true, false, {}, true},
                    Case{"AskedWhereNoneIsSet", true, true, {kPassphrase}, true},
                    Case{"AWrongOneIsToldAndForgotten", true, true, {kWrong, kPassphrase}, true},
                    Case{"CancelLeavesTheText", true, true, {std::nullopt}, false},
                    Case{"AWrongOneSetIsToldAndKept", true, true, {}, false, kWrong},
                    Case{"AnUnsealedTextIsRevealedAndToldOf", false, false, {}, true, std::nullopt, true, kNotSealedNote}),
    [](const testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace e2e
