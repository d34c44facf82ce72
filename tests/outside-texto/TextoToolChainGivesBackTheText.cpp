#include <gtest/gtest.h>

#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <cstring>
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

#include "../common/CoreDumps.h"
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
  // window gives it: the passphrase alone, up to the pipe's end.
  const auto sealWithDescriptor = [&](const std::string& line) {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    EXPECT_EQ(::write(ends[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    ::close(ends[1]);
    Outcome outcome = Run("texto.exe", {"--passphrase-fd=" + std::to_string(ends[0]), "Z.UUE>Z1.txt"});
    ::close(ends[0]);
    return outcome;
  };
  Outcome sealed = sealWithDescriptor(passphrase);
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
    EXPECT_EQ(revealed.err, "");
    RunOk("uudecode.com", {"-o", "Z1.UUE"});
    EXPECT_EQ(ReadFile(work / "TEXTO.OUT"), secret);
  }
  fs::remove(work / "TEXTO.OUT");
  // A text that is not sealed, which anyone can write, is revealed with a
  // passphrase too, never without a word: the warning, and exit status 0.
  WriteFile(work / "Z.txt", WithCrLf(ReadFile(work / "Z3.txt")));
  Outcome unsealed = Run("texto.exe", {"--passphrase-file", "pass.txt", "-u", "Z.txt>Z1.UUE"});
  EXPECT_EQ(unsealed.status, 0) << unsealed.err;
  EXPECT_EQ(unsealed.err, "texto.exe: warning: Z.txt: not sealed, although a passphrase was given: anyone could "
                          "have written it\n");
  RunOk("uudecode.com", {"-o", "Z1.UUE"});
  EXPECT_EQ(ReadFile(work / "TEXTO.OUT"), secret);
  fs::remove(work / "TEXTO.OUT");
  EXPECT_EQ(Run("texto.exe", {"-u", "Z.txt>Z1.UUE"}).err, "");
  WriteFile(work / "Z.txt", WithCrLf(text));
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
  // A passphrase file as editors save it reads as the same passphrase, from
  // a file and from a descriptor alike; one that is not one line of text,
  // or whose passphrase no field would show as it is, is refused, naming
  // what is wrong, and nothing is written.
  const std::string wide = "caf\xc3\xa9 \xe2\x98\x95 in the orchard \xf0\x9d\x84\x9e";
  const auto utf16 = [](std::string_view ascii, bool big, std::u16string_view rest = u"") {
    std::u16string units(ascii.begin(), ascii.end());
    units += rest;
    std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : units) {
      const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
      bytes += big ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
  };
  const std::u16string wideUnits = u"caf\u00e9 \u2615 in the orchard \U0001D11E";
  ASSERT_EQ(sealWithDescriptor(wide).status, 0);
  fs::rename(work / "Z1.txt", work / "wide.txt");
  const std::string notOneLine = ": it holds more than one line: a passphrase file holds the passphrase alone, on one line\n";
  const std::string notText = "): a passphrase file holds one line of UTF-8, or of UTF-16 with its byte-order mark\n";
  const struct {
    const char* name;
    std::string bytes;
    std::string err;  // empty: it opens the text
  } files[] = {
      {"UTF-8, LF", wide + "\n", ""},
      {"UTF-8, no line end", wide, ""},
      {"UTF-8, CR", wide + "\r", ""},
      {"UTF-8, blank lines after", wide + "\r\n\r\n", ""},
      {"UTF-8 with its mark, CR LF (Notepad)", "\xEF\xBB\xBF" + wide + "\r\n", ""},
      {"UTF-16 LE with its mark, CR LF (Notepad)", utf16("", false, wideUnits + u"\r\n"), ""},
      {"UTF-16 BE with its mark", utf16("", true, wideUnits), ""},
      {"two lines", wide + "\nand a second\n", "texto.exe: cannot read: pass.bin" + notOneLine},
      {"a line after a blank one", wide + "\n\nmore\n", "texto.exe: cannot read: pass.bin" + notOneLine},
      {"Latin-1", "caf\xe9 in the orchard\n", "texto.exe: cannot read: pass.bin: it is not text (a byte that is not UTF-8" + notText},
      {"UTF-16 LE without its mark", utf16("a lamp", false).substr(2), "texto.exe: cannot read: pass.bin: it is not text (a NUL" + notText},
      {"UTF-16 cut in a unit", utf16("a lamp", false) + "a", "texto.exe: cannot read: pass.bin: it is not text (an odd number of bytes in UTF-16" + notText},
      {"UTF-16 with a lone surrogate", utf16("a lamp", true, u"\xDC00"), "texto.exe: cannot read: pass.bin: it is not text (a lone surrogate in UTF-16" + notText},
      {"a tab", "a lamp\tin the orchard\n", "texto.exe: cannot reveal: the passphrase holds a tab or another control character, which is not shown; a passphrase holds characters you can see or spaces\n"},
      {"a line separator", "a lamp\xe2\x80\xa8in the orchard\n", "texto.exe: cannot reveal: the passphrase holds a line break; a passphrase is one line (was more than one pasted?)\n"},
  };
  for (const auto& c : files) {
    SCOPED_TRACE(c.name);
    WriteFile(work / "pass.bin", c.bytes);
    fs::remove(work / "Z6.UUE");
    Outcome fromFile = Run("texto.exe", {"--passphrase-file", "pass.bin", "-u", "wide.txt>Z6.UUE"});
    EXPECT_EQ(fromFile.err, c.err);
    EXPECT_EQ(fromFile.status, c.err.empty() ? 0 : 1);
    EXPECT_EQ(fs::exists(work / "Z6.UUE"), c.err.empty());
    // The descriptor is read as the file is.
    const int fd = ::open((work / "pass.bin").c_str(), O_RDONLY);
    std::string err = c.err;
    if (const auto at = err.find("pass.bin"); at != std::string::npos)
      err.replace(at, 8, "descriptor " + std::to_string(fd));
    Outcome fromFd = Run("texto.exe", {"--passphrase-fd=" + std::to_string(fd), "-u", "wide.txt>Z7.UUE"});
    ::close(fd);
    EXPECT_EQ(fromFd.err, err);
  }
  Outcome closed = Run("texto.exe", {"--passphrase-fd=97", "Z.UUE>Z5.txt"});
  EXPECT_EQ(closed.status, 1);
  EXPECT_EQ(closed.err, "texto.exe: cannot read: descriptor 97: no such descriptor is open\n");
}

// texto.exe holding a passphrase (half of it read from a pipe that stays
// open) keeps it in memory that core dumps leave out, and dies on a signal
// without a core at all; one that holds none, started alike and waiting on
// its input, leaves one where the system makes cores, so the check means
// something there.
TEST_F(TextoTools, AToolHoldingAPassphraseLeavesNoCoreDump) {
  WriteFile(work / "Z.txt", "BEGIN\nthe old mill\n");
  RunOk("uuencode.com", {"-o", "Z.txt"});
  for (const int signal : {SIGSEGV, SIGABRT}) {
    for (const bool holding : {false, true}) {
      SCOPED_TRACE(std::string(holding ? "holding, " : "not holding, ") + ::strsignal(signal));
      for (const auto& entry : fs::directory_iterator(work))
        if (entry.path().filename().string().rfind("core", 0) == 0) fs::remove(entry.path());
      int ends[2];
      ASSERT_EQ(::pipe(ends), 0);
      ASSERT_EQ(::write(ends[1], "lantern over", 12), 12);
      std::vector<std::string> args{"Z.UUE>Z1.txt"};
      if (holding) args.insert(args.begin(), "--passphrase-fd=" + std::to_string(ends[0]));
      std::string program = tool_run::ToolPath("texto.exe");
      const pid_t pid = ::fork();
      if (pid == 0) {
        core_dumps::AllowCores();
        ::close(ends[1]);
        // Not holding one: the text comes from the pipe, never ending.
        if (!holding) args = {}, ::dup2(ends[0], 0);
        tool_run::BecomeTool(std::move(program), std::move(args), work);
      }
      ::close(ends[0]);
      // Started, and waiting in a read: for the rest of the passphrase, or
      // for more of the text.
      const auto waiting = [&] {
        const std::string syscall = tool_run::Slurp("/proc/" + std::to_string(pid) + "/syscall");
        std::error_code gone;
        return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", gone) == fs::path(tool_run::ToolPath("texto.exe")) &&
               syscall.rfind("0 ", 0) == 0 && (!holding || core_dumps::HasMappingLeftOutOfDumps(pid));
      };
      bool ready = false;
      for (int i = 0; i < 3000 && !(ready = waiting()); ++i) ::usleep(10000);
      EXPECT_TRUE(ready);
      EXPECT_EQ(core_dumps::HasMappingLeftOutOfDumps(pid), holding);
      if (holding) {
        EXPECT_EQ(core_dumps::CoreSizeLimit(pid), "0");
      }
      ::kill(pid, signal);
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ::close(ends[1]);
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), core_dumps::SignalThatEnds(signal));
      if (holding) {
        EXPECT_FALSE(WCOREDUMP(status));
        EXPECT_EQ(core_dumps::CoresIn(work), 0);
      } else if (!WCOREDUMP(status)) {
        std::printf("note: this system made no core of a tool without a passphrase either\n");
      }
    }
  }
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
