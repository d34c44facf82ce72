// Encode and decode with the real tools as child processes, in a fresh
// folder, on an editor text held as a plain byte string.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/Conversion.h"
#include "app/FolderLock.h"
#include "app/WorkFiles.h"
#include "runner/Runner.h"
#include "text/Exceptions.h"
#include "text/Strings.h"
#include "text/TextBuffer.h"

namespace fs = std::filesystem;

namespace {

// Stands in for the window: counts what the user would have seen.
struct QuietHost : runner::RunHost {
  // Adds up over every conversion a test runs, since the fixture keeps one host for the whole
  // test.
  int beeps = 0;
  std::vector<std::string> messages;
  void ProcessMessages() override {}
  void Beep() override { ++beeps; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
};

// Each test works inside its own folder as the current directory, because the work files have
// relative names such as Z.txt. The tools are started by bare name, so the fixture also puts their
// folder first on PATH. Both settings belong to the whole process and must be put back in
// TearDown.
class Conversions : public ::testing::Test {
public:
  void SetUp() override {
    // The process id and the test's name keep test processes running at the same time out of each
    // other's folders.
    folder_ = fs::temp_directory_path() /
              ("vextrel-conversion-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // Must be read before the move below, or TearDown would have no way back out of the folder it
    // deletes.
    previous_ = fs::current_path();
    fs::current_path(folder_);
    const char* bin = std::getenv("VEXTREL_BIN_DIR");
    ASSERT_NE(bin, nullptr) << "VEXTREL_BIN_DIR must name the folder holding the tools";
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    UsePath(std::string(bin) + ":" + oldPath_);
  }
  void TearDown() override {
    UsePath(oldPath_);
    fs::current_path(previous_);
    fs::remove_all(folder_);
  }

  static void UsePath(const std::string& path) { ::setenv("PATH", path.c_str(), 1); }

  // The returned function keeps a pointer to this fixture and reports to its host_, so it must not
  // outlive the test.
  RunTool Runner() {
    return [this](const std::string& commandLine, runner::RunResult* result, int inheritedFd) {
      return runner::RunProgramAndWaitForRelease(commandLine, host_, result, inheritedFd);
    };
  }

  // Names of the files left in the folder.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename());
    return names;
  }

  // A relative name lands in the test's folder. The temporary stream closes at the end of the
  // statement, so the bytes are on disk before a tool is started.
  static void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }

  // A folder holding a fake tool of the given name, made from a shell script.
  fs::path FakeTool(const std::string& name, const std::string& script) {
    // Placed beside folder_, not in it, so Leftovers never sees the fake. The counter gives each
    // fake a folder of its own, even when one test makes several.
    const fs::path dir =
        folder_.parent_path() / (folder_.filename().string() + "-fake-" + std::to_string(++fakes_));
    fs::create_directories(dir);
    const fs::path tool = dir / name;
    std::ofstream(tool) << "#!/bin/sh\n" << script << "\n";
    // Without the execute permission the script could not be started as a program.
    fs::permissions(tool, fs::perms::owner_all);
    return dir;
  }

  fs::path folder_, previous_;
  std::string oldPath_;
  QuietHost host_;
  int fakes_ = 0;
};

// Any bytes an editor can hold: no NUL, and no CR or LF outside a CR LF pair.
std::string RandomEditorBytes(std::size_t n) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 gen(7);
  std::string s;
  while (s.size() < n) {
    const auto c = static_cast<char>(gen() % 256);
    // Refused bytes add nothing to s, so the loop goes on until n accepted ones are in it.
    if (c != '\0' && c != '\r' && c != '\n') s += c;
  }
  return s;
}

TEST_F(Conversions, EncodeThenDecodeGivesBackEveryText) {
  const std::vector<std::string> texts = {
      "",
      "abc",
      "Dear Ann,\r\nsee you at nine.\r\n",
      "\r\n\r\nTwo blank lines first",
      "BEGIN\r\nalready begins with the marker",
      "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80 and a no-break\xc2\xa0space",
      "invalid \xff\xfe bytes \xc3",
      "ends with a break\r\n",
      std::string(200000, 'x') + "\r\n" + RandomEditorBytes(300),
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(testing::Message() << text.size() << " bytes: " << text.substr(0, 40));
    StringBuffer buffer(text);
    TStrings lines(buffer);
    const auto encoded = EncodeText(lines, Runner());
    ASSERT_TRUE(encoded.done) << encoded.reason;
    // Compared inside EXPECT_TRUE so that a failure does not print a text of 200,000 bytes; the
    // trace above shows its size and first 40 bytes instead.
    EXPECT_TRUE(buffer.Text() != text);
    EXPECT_TRUE(Leftovers().empty());

    const auto decoded = DecodeText(lines, Runner());
    ASSERT_TRUE(decoded.done) << decoded.reason;
    EXPECT_TRUE(buffer.Text() == text) << "the text came back changed";
    EXPECT_TRUE(Leftovers().empty());
  }
  EXPECT_EQ(host_.beeps, 0);
}

TEST_F(Conversions, DecodeKeepsAFirstLineThatIsNotTheMarker) {
  // Disguised text made from a file without the marker line, as another
  // program might have made it.
  Write("letter.txt", "Dear Bob\r\nhello");
  // The two encoding steps are run by hand, because EncodeText would not leave out the marker. The
  // first tool turns letter.txt into letter.UUE, and the second writes its words to the file named
  // after ">".
  ASSERT_TRUE(Runner()("\"uuencode.com\" letter.txt", nullptr, -1));
  ASSERT_TRUE(Runner()("\"texto.exe\" letter.UUE>Z1.txt", nullptr, -1));
  StringBuffer buffer;
  TStrings lines(buffer);
  lines.LoadFromFile("Z1.txt");
  // These files come from the manual steps above, so they are removed here and the decode starts
  // in an empty folder.
  fs::remove("Z1.txt");
  fs::remove("letter.UUE");
  fs::remove("letter.txt");

  const auto decoded = DecodeText(lines, Runner());
  ASSERT_TRUE(decoded.done) << decoded.reason;
  EXPECT_EQ(buffer.Text(), "Dear Bob\r\nhello");
}

struct FailureCase {
  const char* name;
  bool encode;
  const char* text;
  // May be empty, as in the plain text case; calling an empty std::function throws, so the loop
  // tests it first.
  std::function<void(Conversions&)> arrange;
  // Only a part of the expected reason, so a case need not spell out wording that comes from the
  // system.
  const char* reasonHolds;
};

TEST_F(Conversions, AFailedStepLeavesTheTextAsItWasAndNoWorkFile) {
  const std::string stale = "a result left behind by an earlier command";
  const std::vector<FailureCase> cases = {
      {"decode of plain text", false, "Dear Ann, this is no disguise.", {}, "disguised text"},
      // Whatever stands at a work file's name without a journal is the
      // user's: the command does not start.
      {"a folder standing at Z.txt", true, "abc", [](Conversions&) { fs::create_directory("Z.txt"); },
       "holds Z.txt, which this program did not write"},
      {"a link standing at Z.txt", false, "abc", [](Conversions&) { fs::create_symlink("elsewhere.txt", "Z.txt"); },
       "holds Z.txt, which this program did not write"},
      // What a command killed outright left, by its journal, goes first.
      {"encoder missing, a killed command's result on disk", true, "abc",
       [&](Conversions& t) {
         t.UsePath("/nonexistent");
         Write(kWorkJournal, "vextrel work files\nZ.txt\nZ.UUE\nZ1.txt\n");
         Write("Z1.txt", stale);
       },
       "Could not start the RunTime Module: \"uuencode.com\" -o Z.txt"},
      {"decoder missing, a killed command's result on disk", false, "abc",
       [&](Conversions& t) {
         t.UsePath("/nonexistent");
         Write(kWorkJournal, "vextrel work files\r\nZ.txt\r\nZ1.UUE\r\nTEXTO.OUT\r\n");
         Write("TEXTO.OUT", "BEGIN\r\n" + stale);
       },
       "Could not start the RunTime Module: \"texto.exe\" -u Z.txt>Z1.UUE"},
      {"tool killed by a signal", true, "abc",
       [](Conversions& t) {
         t.UsePath(t.FakeTool("uuencode.com", "kill -9 $$").string() + ":" + std::getenv("PATH"));
       },
       "signal 9"},
      {"tool fails and says why", true, "abc",
       [](Conversions& t) {
         t.UsePath(t.FakeTool("texto.exe", "echo 'texto.exe: out of words' >&2; exit 2").string() +
                   ":" + std::getenv("PATH"));
       },
       "texto.exe: out of words"},
      {"tool fails silently", false, "abc",
       [](Conversions& t) {
         t.UsePath(t.FakeTool("texto.exe", "exit 4").string() + ":" + std::getenv("PATH"));
       },
       "texto.exe failed with exit status 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = std::getenv("PATH");
    if (c.arrange) c.arrange(*this);
    StringBuffer buffer(c.text);
    TStrings lines(buffer);
    const auto result = c.encode ? EncodeText(lines, Runner()) : DecodeText(lines, Runner());
    UsePath(path);
    EXPECT_FALSE(result.done);
    EXPECT_NE(result.reason.find(c.reasonHolds), std::string::npos) << result.reason;
    EXPECT_EQ(buffer.Text(), c.text);
    for (const auto& name : Leftovers()) {
      EXPECT_EQ(name, "Z.txt") << "left on disk";  // only the folder or link the case put there
      fs::remove_all(name);
    }
  }
}

// An editor that holds at most `capacity` bytes, as the window's does.
class CappedBuffer final : public TextBuffer {
public:
  CappedBuffer(std::string text, std::size_t capacity) : text_(std::move(text)), capacity_(capacity) {}
  std::string Text() const override { return text_; }
  void SetText(std::string bytes) override {
    if (bytes.size() > capacity_) throw EInvalidOperation(bytes.size(), capacity_);
    text_ = std::move(bytes);
  }

private:
  std::string text_;
  std::size_t capacity_;
};

// A disguise larger than the editor holds is refused saying how large it is,
// the most the editor holds, and what to do; the text stays.
TEST_F(Conversions, ADisguiseTooLargeForTheEditorIsToldWithItsSizeAndTheLimit) {
  // Letters at random, which no compression shortens much.
  std::mt19937 random(7);
  std::string text;
  for (int i = 0; i < 600; ++i) text += static_cast<char>('a' + random() % 26);
  CappedBuffer buffer(text, 1000);
  TStrings lines(buffer);
  const auto result = EncodeText(lines, Runner());
  EXPECT_FALSE(result.done);
  EXPECT_TRUE(result.reason.starts_with("Text exceeds memo capacity: the disguised text is ")) << result.reason;
  EXPECT_TRUE(result.reason.ends_with(" bytes), and the editor holds at most 0.0 MB (1000 bytes). A disguise is "
                                      "several times as long as its text: disguise the text in parts, one at a time."))
      << result.reason;
  EXPECT_EQ(buffer.Text(), text);
  EXPECT_TRUE(Leftovers().empty());
}

TEST_F(Conversions, ADamagedDisguisedTextIsReportedNotDecoded) {
  StringBuffer buffer("Meet me at the old mill at nine.");
  TStrings lines(buffer);
  ASSERT_TRUE(EncodeText(lines, Runner()).done);
  std::string disguised = buffer.Text();
  // Swap the first two words of the second sentence.
  const auto stop = disguised.find(". ");
  ASSERT_NE(stop, std::string::npos);
  // In "Xx. One two three." stop is 2, a is 4, aEnd is 7 and bEnd is 11. The words are "One" and
  // "two", and the seven characters from 4 become "two One", so the length and all other text stay
  // the same.
  const auto a = stop + 2, aEnd = disguised.find(' ', a), bEnd = disguised.find_first_of(" .", aEnd + 1);
  const std::string first = disguised.substr(a, aEnd - a), second = disguised.substr(aEnd + 1, bEnd - aEnd - 1);
  disguised.replace(a, bEnd - a, second + " " + first);
  buffer.SetText(disguised);

  const auto result = DecodeText(lines, Runner());
  EXPECT_FALSE(result.done);
  EXPECT_FALSE(result.reason.empty());
  // The damaged text itself must stay in the editor, neither half decoded nor emptied.
  EXPECT_EQ(buffer.Text(), disguised);
  EXPECT_TRUE(Leftovers().empty());
}

// A texto.exe that stands in for one that seals: it logs its arguments and
// the passphrase it read from the descriptor its option names, takes "right"
// as the passphrase of any text it reveals, and leaves the real work to the
// real tool (which then sees no passphrase).
std::string SealingStandIn(const fs::path& log) {
  const std::string real = std::string(std::getenv("VEXTREL_BIN_DIR")) + "/texto.exe";
  // The shift drops the option after its descriptor has been read, so the log and the real tool
  // see only the remaining arguments, as in "right|-u Z.txt>Z1.UUE". Only -u is checked: no
  // passphrase ends with 3, a wrong one with 1. Encoding passes straight through.
  return "pass=; case \"$1\" in --passphrase-fd=*) pass=$(cat \"/dev/fd/${1#--passphrase-fd=}\"); shift;; esac\n"
         "echo \"$pass|$*\" >> '" + log.string() + "'\n"
         "if [ \"$1\" = -u ] && [ -z \"$pass\" ]; then\n"
         "  echo 'texto.exe: Z.txt: sealed with a passphrase; give it with -p or --passphrase-file' >&2; exit 3\n"
         "elif [ \"$1\" = -u ] && [ \"$pass\" != right ]; then\n"
         "  echo 'texto.exe: cannot reveal: Z.txt: wrong passphrase, or the text was changed' >&2; exit 1\n"
         "fi\nexec '" + real + "' \"$@\"";
}

struct PassphraseCase {
  const char* name;
  bool encode;
  const char* held;         // the passphrase set before the command; "" for none
  const char* answer;       // what the user gives when asked; nullptr: Cancel
  bool done;
  std::vector<std::string> calls;  // the stand-in's log: passphrase read, "|", arguments
  // Empty when none was ever held, and also when a wrong one had to be forgotten.
  const char* heldAfter;
};

TEST_F(Conversions, APassphraseGoesOnlyThroughThePipeAndIsAskedForWhenASealedTextNeedsIt) {
  const std::string text = "Meet me at the old mill at nine.";
  const std::vector<PassphraseCase> cases = {
      {"encode without one: today's command line", true, "", nullptr, true, {"|Z.UUE>Z1.txt"}, ""},
      {"encode with one: the option first", true, "right", nullptr, true, {"right|Z.UUE>Z1.txt"}, "right"},
      {"decode with the right one held", false, "right", nullptr, true, {"right|-u Z.txt>Z1.UUE"}, "right"},
      {"decode of a sealed text asks, then reveals", false, "", "right", true,
       {"|-u Z.txt>Z1.UUE", "right|-u Z.txt>Z1.UUE"}, "right"},
      {"decode of a sealed text, asked and cancelled", false, "", nullptr, false, {"|-u Z.txt>Z1.UUE"}, ""},
      // The one set is kept: forgetting it would end sealing unasked.
      {"a wrong one held is kept", false, "wrong", nullptr, false, {"wrong|-u Z.txt>Z1.UUE"}, "wrong"},
      {"a wrong one given is forgotten", false, "", "wrong", false,
       {"|-u Z.txt>Z1.UUE", "wrong|-u Z.txt>Z1.UUE"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StringBuffer buffer(text);
    TStrings lines(buffer);
    if (!c.encode) {
      ASSERT_TRUE(EncodeText(lines, Runner()).done);
    }
    const std::string before = buffer.Text();
    const fs::path log = folder_.parent_path() / (folder_.filename().string() + "-calls");
    fs::remove(log);
    const std::string path = std::getenv("PATH");
    UsePath(FakeTool("texto.exe", SealingStandIn(log)).string() + ":" + path);
    base::SecretBytes held(c.held);
    int asked = 0;
    const Sealing sealing{&held, [&] {
                            ++asked;
                            if (c.answer == nullptr) return false;
                            held = base::SecretBytes(c.answer);
                            return true;
                          }};
    const auto result = c.encode ? EncodeText(lines, Runner(), sealing) : DecodeText(lines, Runner(), sealing);
    UsePath(path);

    EXPECT_EQ(result.done, c.done) << result.reason;
    std::ifstream in(log);
    std::vector<std::string> calls;
    for (std::string line; std::getline(in, line);) {
      // The descriptor's number is the system's choice.
      if (line.find("|--passphrase-fd=") != std::string::npos) {
        ADD_FAILURE() << "unread option: " << line;
      }
      calls.push_back(line);
    }
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(asked, !c.encode && std::string(c.held).empty() ? 1 : 0);
    EXPECT_EQ(held.View(), c.heldAfter);
    EXPECT_EQ(result.declined, !c.done && c.answer == nullptr && std::string(c.held).empty());
    if (!c.done) {
      EXPECT_EQ(buffer.Text(), before);
      EXPECT_EQ(result.reason.empty(), result.declined) << result.reason;
      if (!result.declined) {
        const std::string kept = std::string(c.held).empty()
                                     ? ""
                                     : "\n\nThe passphrase you set is kept: Vextrel still seals with it. Forget "
                                       "Passphrase, in the text's menu, ends it.";
        EXPECT_EQ(result.reason, "texto.exe: cannot reveal: Z.txt: wrong passphrase, or the text was changed" + kept);
      }
    } else if (!c.encode) {
      EXPECT_EQ(buffer.Text(), text);
    }
    EXPECT_TRUE(Leftovers().empty());
  }
}

TEST(FolderLockTest, ASecondHolderInTheSameFolderIsRefused) {
  FolderLock first;
  EXPECT_FALSE(first.Refused());
  {
    FolderLock second;
    EXPECT_TRUE(second.Refused());
  }
  // Tried after second is gone: the end of a refused holder must not release the lock that first
  // still has.
  FolderLock third;
  EXPECT_TRUE(third.Refused());
}

}  // namespace
