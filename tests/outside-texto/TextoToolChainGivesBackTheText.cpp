#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "../common/TempFolder.h"
#include "../common/ToolRun.h"
#include "TextoSamples.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using tool_run::Outcome;

std::string ReadFile(const fs::path& path) { return tool_run::Slurp(path); }

void WriteFile(const fs::path& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

// What the editor does to a text it loads and saves again.
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\n') out += '\r';
    out += ch;
  }
  return out;
}

std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Each test works in a fresh folder, as the program does in its own.
class TextoTools : public ::testing::Test {
protected:
  // Runs a tool in `work` without a shell, as the program does.
  Outcome Run(const std::string& tool, std::vector<std::string> args, const std::string& input = "") {
    return tool_run::Run(tool, std::move(args), work, input);
  }

  void RunOk(const std::string& tool, const std::vector<std::string>& args) {
    Outcome outcome = Run(tool, args);
    ASSERT_EQ(outcome.status, 0) << tool << ": " << outcome.err;
    EXPECT_EQ(outcome.err, "");
  }

  TempFolder folder;
  fs::path work = folder.Path();
};

// The four runs of an encode and a decode, with the program's own command
// lines, and the editor's CR LF in between.
TEST_F(TextoTools, TheProgramsFourRunsGiveBackTheSavedText) {
  const std::vector<std::pair<const char*, std::string>> inputs = {
      {"a letter", texto_test::Letter()},
      {"the marker line alone", "BEGIN\r\n"},
      {"empty", ""},
      {"NUL and every other byte", [] {
         std::string all;
         for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
         return "BEGIN\r\n"s + all + all;
       }()},
      {"a megabyte of random data", texto_test::RandomBytes(1 << 20, 31)},
      // Read, disguised, revealed and encoded a piece at a time.
      {"three megabytes of random data", texto_test::RandomBytes(3 << 20, 37)},
      // A few lines of text that give back many chunks, each encoded as it
      // comes, its last uuencoded line running on into the next chunk.
      {"ten megabytes of zeros and a letter", std::string(std::size_t{10} << 20, '\0') + texto_test::Letter()},
  };
  for (const auto& [name, saved] : inputs) {
    SCOPED_TRACE(name);
    for (const auto& entry : fs::directory_iterator(work)) fs::remove(entry.path());
    WriteFile(work / "Z.txt", saved);
    RunOk("uuencode.com", {"-o", "Z.txt"});
    RunOk("texto.exe", {"Z.UUE>Z1.txt"});
    std::string disguised = ReadFile(work / "Z1.txt");
    ASSERT_FALSE(disguised.empty());
    WriteFile(work / "Z.txt", WithCrLf(disguised));
    RunOk("texto.exe", {"-u", "Z.txt>Z1.UUE"});
    EXPECT_EQ(ReadFile(work / "Z1.UUE").substr(0, 20), "begin 644 TEXTO.OUT\n");
    RunOk("uudecode.com", {"-o", "Z1.UUE"});
    EXPECT_EQ(ReadFile(work / "TEXTO.OUT"), saved);
  }
}

TEST_F(TextoTools, WorksInAShellPipeThroughStandardInputAndOutput) {
  WriteFile(work / "Z.txt", texto_test::Letter());
  RunOk("uuencode.com", {"Z.txt"});
  std::string uuencoded = ReadFile(work / "Z.UUE");
  RunOk("texto.exe", {"Z.UUE>Z1.txt"});
  std::string disguised = ReadFile(work / "Z1.txt");

  EXPECT_EQ(Run("texto.exe", {}, uuencoded).out, disguised);
  EXPECT_EQ(Run("texto.exe", {"Z.UUE"}).out, disguised);
  EXPECT_EQ(Run("texto.exe", {"-"}, uuencoded).out, disguised);
  Outcome revealed = Run("texto.exe", {"-u"}, disguised);
  ASSERT_EQ(revealed.status, 0) << revealed.err;
  EXPECT_EQ(revealed.out, ReadFile(work / "Z.UUE").replace(10, 5, "TEXTO.OUT"));

  // A caller that put blanks around the ">" still names both files.
  RunOk("texto.exe", {"Z.UUE", ">", "Z2.txt"});
  EXPECT_EQ(ReadFile(work / "Z2.txt"), disguised);
}

TEST_F(TextoTools, AFailureReportsWhyAndLeavesTheOldOutputAlone) {
  WriteFile(work / "Z.txt", "The first line holds words.\nSo does the second.\nThe third has a bananna.\n");
  WriteFile(work / "Z1.UUE", "earlier output\n");
  Outcome notDisguised = Run("texto.exe", {"-u", "Z.txt>Z1.UUE"});
  EXPECT_EQ(notDisguised.status, 1);
  // Where the language model is not here, it says how to fetch it too.
  EXPECT_EQ(notDisguised.err.rfind("texto.exe: cannot reveal: Z.txt: does not hold disguised text", 0), 0u)
      << notDisguised.err;

  // A disguised text with one word misspelt on its tenth line.
  WriteFile(work / "in.txt", texto_test::RandomBytes(200, 32));
  RunOk("uuencode.com", {"in.txt"});
  RunOk("texto.exe", {"in.UUE>Z.txt"});
  std::string text = ReadFile(work / "Z.txt");
  std::size_t tenth = 0;
  for (int k = 0; k < 9; ++k) tenth = text.find('\n', tenth) + 1;
  text.replace(tenth, text.find(' ', tenth) - tenth, "Bananna");
  WriteFile(work / "Z.txt", text);
  Outcome unknown = Run("texto.exe", {"-u", "Z.txt>Z1.UUE"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err,
            "texto.exe: cannot reveal: Z.txt: line 10: \"Bananna\" is not a word of the disguise vocabulary\n");

  Outcome notUu = Run("texto.exe", {"Z1.UUE>Z1.txt"});
  EXPECT_EQ(notUu.status, 1);
  EXPECT_EQ(notUu.err.rfind("texto.exe: cannot read uuencoded data: Z1.UUE: ", 0), 0u) << notUu.err;

  Outcome missing = Run("texto.exe", {"nothere.UUE>Z1.txt"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "texto.exe: cannot read: nothere.UUE: No such file or directory\n");

  // A text that stops short after its first megabyte of data was checked
  // and given out: the output still never takes its name.
  WriteFile(work / "big", texto_test::RandomBytes(std::size_t{3} << 19, 41));
  RunOk("uuencode.com", {"big"});
  RunOk("texto.exe", {"big.UUE>big.txt"});
  std::string big = ReadFile(work / "big.txt");
  big.resize(big.rfind('\n', big.size() * 9 / 10) + 1);
  WriteFile(work / "big.txt", big);
  for (const char* output : {"Z1.UUE", "new.UUE"}) {
    Outcome cut = Run("texto.exe", {"-u", "big.txt>"s + output});
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.err.find("texto.exe: cannot reveal: big.txt: line "), std::string::npos) << cut.err;
    EXPECT_NE(cut.err.find("the text ends before all it carries"), std::string::npos) << cut.err;
  }

  EXPECT_EQ(ReadFile(work / "Z1.UUE"), "earlier output\n");
  EXPECT_EQ(Listing(work),
            (std::vector<std::string>{"Z.txt", "Z1.UUE", "big", "big.UUE", "big.txt", "in.UUE", "in.txt"}));
}

// Two disguised texts one after the other, or one pasted twice: the first is
// revealed, and the user hears that there is more.
TEST_F(TextoTools, ASecondTextAfterTheFirstIsToldOf) {
  struct Case {
    const char* name;
    std::string first, second, data;
    int lastLineOfFirst;
  };
  const std::string twice = texto_test::ReadFixture("format2/letter.txt");
  const Case cases[] = {
      {"today's format, pasted twice", twice, twice, texto_test::ReadFixture("format2/letter.data"), 11},
      {"first format, two texts", texto_test::ReadFixture("format1/letter.txt"),
       "\nBest wishes,\nHelen\n\n" + texto_test::ReadFixture("format1/binary.txt"),
       texto_test::ReadFixture("format1/letter.data"), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(work / "Z.txt", WithCrLf(c.first + c.second));
    Outcome revealed = Run("texto.exe", {"-u", "Z.txt>Z1.UUE"});
    EXPECT_EQ(revealed.status, 0);
    EXPECT_EQ(revealed.err, "texto.exe: warning: Z.txt: more disguised text follows after line " +
                                std::to_string(c.lastLineOfFirst) + " and was not read\n");
    RunOk("uudecode.com", {"-o", "Z1.UUE"});
    EXPECT_EQ(ReadFile(work / "TEXTO.OUT"), c.data);
    // From standard input, which is never read a second time.
    Outcome piped = Run("texto.exe", {"-u"}, WithCrLf(c.first + c.second));
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, ReadFile(work / "Z1.UUE"));
    EXPECT_EQ(piped.err, "texto.exe: warning: standard input: more disguised text follows after line " +
                             std::to_string(c.lastLineOfFirst) + " and was not read\n");
  }
}

TEST_F(TextoTools, AnExistingOutputIsReplacedOnSuccess) {
  WriteFile(work / "Z.txt", "hello\n");
  RunOk("uuencode.com", {"Z.txt"});
  WriteFile(work / "Z1.txt", "old text that is much longer than anything else in here\n");
  RunOk("texto.exe", {"Z.UUE>Z1.txt"});
  EXPECT_EQ(ReadFile(work / "Z1.txt"), Run("texto.exe", {"Z.UUE"}).out);
}

TEST_F(TextoTools, AnOutputThatIsTheInputIsRefusedAndNothingChanges) {
  WriteFile(work / "x.txt", "hello\n");
  RunOk("uuencode.com", {"x.txt"});
  const std::string uuencoded = ReadFile(work / "x.UUE");
  fs::create_symlink("x.UUE", work / "link.UUE");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"x.UUE>x.UUE"}, {"x.UUE>./x.UUE"},
                                               {"-u", "x.UUE>x.UUE"}, {"link.UUE>x.UUE"}}) {
    Outcome outcome = Run("texto.exe", args);
    EXPECT_EQ(outcome.status, 1) << args.back();
    EXPECT_NE(outcome.err.find(": the output would replace the input\n"), std::string::npos) << outcome.err;
  }
  EXPECT_EQ(ReadFile(work / "x.UUE"), uuencoded);
  EXPECT_EQ(Listing(work), (std::vector<std::string>{"link.UUE", "x.UUE", "x.txt"}));
}

// A small text that holds a lot: refused as soon as what it gives back
// passes the limit, before anything bigger is made, unless the caller allows
// that much.
TEST_F(TextoTools, ATextHoldingMoreThanTheLimitIsRefusedWithTheLimitNamed) {
  WriteFile(work / "zeros", std::string(std::size_t{3} << 20, '\0'));
  RunOk("uuencode.com", {"zeros"});
  RunOk("texto.exe", {"zeros.UUE>z.txt"});
  ASSERT_LT(fs::file_size(work / "z.txt"), 20000u);
  // Its first two chunks are written before the third passes the limit:
  // the output still never takes its name, nor replaces an older one.
  for (const char* output : {"z.UUE", "old.UUE"}) {
    if (output == "old.UUE"s) WriteFile(work / output, "earlier output\n");
    Outcome refused = Run("texto.exe", {"-u", "--max-size=2097152", "z.txt>"s + output});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "texto.exe: cannot reveal: z.txt: it holds more than the limit of 2097152 bytes "
              "(--max-size=BYTES allows more)\n");
  }
  EXPECT_FALSE(fs::exists(work / "z.UUE"));
  EXPECT_EQ(ReadFile(work / "old.UUE"), "earlier output\n");
  RunOk("texto.exe", {"-u", "--max-size=3145728", "z.txt>z.UUE"});
  // The largest 64-bit number is a number too, leading zeros are digits.
  for (const char* size : {"--max-size=18446744073709551615", "--max-size=000000000000000000003145728"}) {
    fs::remove(work / "z.UUE");
    RunOk("texto.exe", {"-u", size, "z.txt>z.UUE"});
    EXPECT_TRUE(fs::exists(work / "z.UUE")) << size;
  }
}

// A wrong call says what is wrong, prints the usage and touches nothing:
// above all, no file is made under a name the caller did not mean.
TEST_F(TextoTools, AWrongCallSaysWhyPrintsTheUsageAndHelpSucceeds) {
  const std::string usage =
      "usage: texto.exe [-u] [--max-size=BYTES] [--older-window=BYTES]\n"
      "                 [-p | --passphrase-file FILE | --passphrase-fd=N]\n"
      "                 [--model[=NAME]] [--threads=N] [IN[>OUT]]\n"
      "       texto.exe --fetch-model[=NAME]\n";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-x"}, "-x: unknown option"},
      {{"Z.UUE>"}, "Z.UUE>: no output name after \">\""},
      {{"Z.UUE", ">"}, "Z.UUE>: no output name after \">\""},
      {{"a", "b"}, "b: a second input; IN>OUT names an output"},
      {{""}, "an empty argument"},
      {{"-u", "in>>x"}, "in>>x: more than one \">\"; IN>OUT takes one"},
      {{"-u", "in>a>b"}, "in>a>b: more than one \">\"; IN>OUT takes one"},
      {{"in>", ">x"}, "in>>x: more than one \">\"; IN>OUT takes one"},
      {{"in", ">", ">x"}, "in>>x: more than one \">\"; IN>OUT takes one"},
      {{"--max-size=", "Z.UUE"}, "--max-size=: no number of bytes given"},
      {{"--max-size=12k", "Z.UUE"}, "--max-size=12k: not a whole number of bytes"},
      {{"--max-size=-1", "Z.UUE"}, "--max-size=-1: not a whole number of bytes"},
      {{"--max-size= 12", "Z.UUE"}, "--max-size= 12: not a whole number of bytes"},
      {{"-u", "--max-size=18446744073709551616", "Z.UUE"},
       "--max-size=18446744073709551616: too large, the most is 18446744073709551615"},
      {{"-u", "--max-size=99999999999999999999999", "Z.UUE"},
       "--max-size=99999999999999999999999: too large, the most is 18446744073709551615"},
      {{"-u", "--older-window=65535", "Z.UUE"},
       "--older-window=65535: out of range: from 65536 to " + std::to_string(SIZE_MAX / 2)},
      {{"-u", "--older-window=4M", "Z.UUE"}, "--older-window=4M: not a whole number of bytes"},
      {{"--threads=0", "Z.UUE"}, "--threads=0: out of range: from 1 to 256"},
      {{"--threads=two", "Z.UUE"}, "--threads=two: not a number of threads"},
      {{"--model=", "Z.UUE"}, "--model=: an empty model NAME"},
      {{"--fetch-model="}, "--fetch-model=: an empty model NAME"},
      {{"-p", "--passphrase-file", "pass", "Z.UUE"}, "--passphrase-file: a second passphrase option; give one"},
      {{"--passphrase-fd=3", "-p", "Z.UUE"}, "-p: a second passphrase option; give one"},
      {{"Z.UUE", "--passphrase-file"}, "--passphrase-file: no FILE given"},
      {{"--passphrase-file=", "Z.UUE"}, "--passphrase-file=: an empty FILE name"},
      {{"--passphrase-fd=x", "Z.UUE"}, "--passphrase-fd=x: not a descriptor's number"},
      {{"--passphrase-fd=", "Z.UUE"}, "--passphrase-fd=: not a descriptor's number"},
      {{"--passphrase-fd=0"}, "--passphrase-fd=0: standard input is the text here; give IN"},
      {{"-u", "--passphrase-fd=0", "->x"}, "--passphrase-fd=0: standard input is the text here; give IN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Outcome outcome = Run("texto.exe", c.args);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "texto.exe: " + c.message + "\n" + usage);
  }
  Outcome help = Run("texto.exe", {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind(usage, 0), 0u);
  EXPECT_EQ(Listing(work), std::vector<std::string>{});
}

// The program's runs with a passphrase, handed over as the window hands it
// (an inherited descriptor) or in a file: the text is sealed, differs each
// time, and only the passphrase turns it back. Without it, or with a wrong
// one, nothing of the data is written or said, and the old output stays.
TEST_F(TextoTools, ASealedTextOpensOnlyWithItsPassphraseAndGivesNothingAway) {
  const std::string secret = "Meet me at the old mill at 9:40.\r\n" + texto_test::RandomBytes(3000, 38);
  const std::string passphrase = "a lamp in the orchard at dusk";
  WriteFile(work / "pass.txt", passphrase + "\r\n");
  WriteFile(work / "wrong.txt", "a lamp in the orchard at dawn\n");
  WriteFile(work / "Z.txt", secret);
  RunOk("uuencode.com", {"-o", "Z.txt"});
  // The passphrase through a pipe's read end the tool inherits, as the
  // window gives it: up to its first line end, no more.
  const auto sealWithDescriptor = [&](const std::string& line) {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    EXPECT_EQ(::write(ends[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    ::close(ends[1]);
    Outcome outcome = Run("texto.exe", {"--passphrase-fd=" + std::to_string(ends[0]), "Z.UUE>Z1.txt"});
    ::close(ends[0]);
    return outcome;
  };
  Outcome sealed = sealWithDescriptor(passphrase + "\nnot the passphrase\n");
  ASSERT_EQ(sealed.status, 0) << sealed.err;
  EXPECT_EQ(sealed.err, "");
  const std::string text = ReadFile(work / "Z1.txt");
  RunOk("texto.exe", {"--passphrase-file", "pass.txt", "Z.UUE>Z2.txt"});
  EXPECT_NE(ReadFile(work / "Z2.txt"), text);
  RunOk("texto.exe", {"Z.UUE>Z3.txt"});
  EXPECT_NE(ReadFile(work / "Z3.txt"), text);
  for (const char* option : {"--passphrase-file=pass.txt", "--passphrase-file=/dev/stdin"}) {
    SCOPED_TRACE(option);
    fs::remove(work / "Z1.UUE");
    WriteFile(work / "Z.txt", WithCrLf(text));
    Outcome revealed = Run("texto.exe", {option, "-u", "Z.txt>Z1.UUE"}, passphrase + "\n");
    ASSERT_EQ(revealed.status, 0) << revealed.err;
    RunOk("uudecode.com", {"-o", "Z1.UUE"});
    EXPECT_EQ(ReadFile(work / "TEXTO.OUT"), secret);
  }
  fs::remove(work / "TEXTO.OUT");
  // Refused: exit status 3 without a passphrase (the window asks for one
  // then), 1 with a wrong one; the earlier output is left as it was.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } refusals[] = {
      {{"-u", "Z.txt>Z1.UUE"}, 3, "texto.exe: Z.txt: sealed with a passphrase; give it with -p or --passphrase-file\n"},
      {{"-u", "Z.txt"}, 3, "texto.exe: Z.txt: sealed with a passphrase; give it with -p or --passphrase-file\n"},
      {{"--passphrase-file", "wrong.txt", "-u", "Z.txt>Z1.UUE"}, 1,
       "texto.exe: cannot reveal: Z.txt: wrong passphrase, or the text was changed\n"},
      {{"--passphrase-file", "wrong.txt", "-u", "Z.txt"}, 1,
       "texto.exe: cannot reveal: Z.txt: wrong passphrase, or the text was changed\n"},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.args[c.args.size() - 1] + " " + c.args[0]);
    WriteFile(work / "Z1.UUE", "earlier output\n");
    Outcome outcome = Run("texto.exe", c.args);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(ReadFile(work / "Z1.UUE"), "earlier output\n");
    // No byte of the data anywhere: in every file the folder holds, under
    // any name, nor in what the tool said.
    for (const auto& entry : fs::directory_iterator(work)) {
      const std::string name = entry.path().filename();
      if (name == "Z.txt" || name == "Z.UUE") continue;  // the input, and the data as given
      // The sealed texts are prose that may say "old mill" by chance; the
      // time of day is no word of theirs.
      const std::string held = ReadFile(entry.path());
      EXPECT_EQ(held.find("mill at 9:40"), std::string::npos) << name;
      EXPECT_EQ(held.find(secret.substr(40, 12)), std::string::npos) << name;
    }
  }
  // The rule for passphrases: the empty one refused, a weak one warned of.
  WriteFile(work / "empty.txt", "\n");
  WriteFile(work / "weak.txt", "hunter2\n");
  Outcome empty = Run("texto.exe", {"--passphrase-file", "empty.txt", "Z.UUE>Z4.txt"});
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err, "texto.exe: cannot disguise: the passphrase is empty\n");
  EXPECT_FALSE(fs::exists(work / "Z4.txt"));
  Outcome weak = Run("texto.exe", {"--passphrase-file", "weak.txt", "Z.UUE>Z4.txt"});
  EXPECT_EQ(weak.status, 0);
  EXPECT_EQ(weak.err, "texto.exe: warning: the passphrase is shorter than 12 characters and easy to guess; a few "
                      "unrelated words make a strong one\n");
  EXPECT_TRUE(fs::exists(work / "Z4.txt"));
  Outcome closed = Run("texto.exe", {"--passphrase-fd=97", "Z.UUE>Z5.txt"});
  EXPECT_EQ(closed.status, 1);
  EXPECT_EQ(closed.err, "texto.exe: cannot read: descriptor 97: no such descriptor is open\n");
}

// What a person sees on the terminal, and how texto.exe ended, when it
// runs on a terminal of its own and `answers` are typed, one at each prompt.
struct OnTerminal {
  int status = -1;
  bool signalled = false;
  std::string screen;
  bool echoAfter = false;  // the terminal echoes again once it ended
};

OnTerminal RunOnTerminal(const fs::path& cwd, std::vector<std::string> args, const std::vector<std::string>& answers) {
  std::string program = tool_run::ToolPath("texto.exe");
  int terminal = -1;
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) tool_run::BecomeTool(std::move(program), std::move(args), cwd);
  OnTerminal outcome;
  std::size_t answered = 0;
  for (;;) {
    pollfd ready{terminal, POLLIN, 0};
    if (::poll(&ready, 1, 20000) <= 0) break;
    char buffer[256];
    const ssize_t got = ::read(terminal, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO once the tool has ended
    outcome.screen.append(buffer, static_cast<std::size_t>(got));
    std::size_t prompts = 0;
    for (std::size_t at = 0; (at = outcome.screen.find("Passphrase", at)) != std::string::npos; ++at) ++prompts;
    if (prompts > answered && answered < answers.size()) {
      // Ctrl+C as it stands, anything else as a line.
      const std::string& answer = answers[answered++];
      const std::string line = answer == "\x03" ? answer : answer + "\n";
      EXPECT_EQ(::write(terminal, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.signalled = WIFSIGNALED(status);
  termios mode{};
  outcome.echoAfter = ::tcgetattr(terminal, &mode) == 0 && (mode.c_lflag & ECHO);
  ::close(terminal);
  return outcome;
}

// -p asks on the terminal without echo: twice to disguise, refusing two
// that differ; once to reveal.
TEST_F(TextoTools, AskingOnTheTerminalEchoesNothingAndRefusesAMismatch) {
  const std::string passphrase = "a lamp in the orchard at dusk";
  WriteFile(work / "Z.txt", texto_test::Letter());
  RunOk("uuencode.com", {"-o", "Z.txt"});
  OnTerminal differ = RunOnTerminal(work, {"-p", "Z.UUE>Z1.txt"}, {passphrase, passphrase + "!"});
  EXPECT_EQ(differ.status, 1);
  EXPECT_NE(differ.screen.find("texto.exe: cannot disguise: the two passphrases typed differ"), std::string::npos)
      << differ.screen;
  EXPECT_FALSE(fs::exists(work / "Z1.txt"));
  EXPECT_TRUE(differ.echoAfter);
  // Ctrl+C at the prompt ends it, and the terminal echoes again.
  OnTerminal interrupted = RunOnTerminal(work, {"-p", "Z.UUE>Z1.txt"}, {"\x03"});
  EXPECT_TRUE(interrupted.signalled);
  EXPECT_TRUE(interrupted.echoAfter);
  EXPECT_FALSE(fs::exists(work / "Z1.txt"));
  OnTerminal sealed = RunOnTerminal(work, {"--ask-passphrase", "Z.UUE>Z1.txt"}, {passphrase, passphrase});
  ASSERT_EQ(sealed.status, 0) << sealed.screen;
  EXPECT_NE(sealed.screen.find("Passphrase: "), std::string::npos);
  EXPECT_NE(sealed.screen.find("Passphrase again: "), std::string::npos);
  EXPECT_EQ(sealed.screen.find("orchard"), std::string::npos) << sealed.screen;
  OnTerminal revealed = RunOnTerminal(work, {"-p", "-u", "Z1.txt>Z1.UUE"}, {passphrase});
  ASSERT_EQ(revealed.status, 0) << revealed.screen;
  EXPECT_EQ(revealed.screen.find("again"), std::string::npos) << revealed.screen;
  EXPECT_EQ(revealed.screen.find("orchard"), std::string::npos) << revealed.screen;
  RunOk("uudecode.com", {"-o", "Z1.UUE"});
  EXPECT_EQ(ReadFile(work / "TEXTO.OUT"), texto_test::Letter());
  // Without a terminal, -p says so.
  Outcome noTerminal = Run("texto.exe", {"-p", "Z.UUE>Z2.txt"});
  EXPECT_EQ(noTerminal.status, 1);
  EXPECT_EQ(noTerminal.err.rfind("texto.exe: cannot ask for the passphrase: /dev/tty: ", 0), 0u) << noTerminal.err;
}

}  // namespace
