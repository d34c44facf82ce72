#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "../common/TempFolder.h"
#include "../common/ToolRun.h"
#include "UuSamples.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using tool_run::Outcome;

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Sets the locale the tools are started in (they read names as UTF-8 or
// not by it) for as long as it lives.
class ToolLocale {
public:
  explicit ToolLocale(const char* locale) {
    if (const char* old = std::getenv("LC_ALL")) old_ = old;
    ::setenv("LC_ALL", locale, 1);
  }
  ~ToolLocale() {
    if (old_) ::setenv("LC_ALL", old_->c_str(), 1);
    else ::unsetenv("LC_ALL");
  }
  ToolLocale(const ToolLocale&) = delete;
  ToolLocale& operator=(const ToolLocale&) = delete;

private:
  std::optional<std::string> old_;
};

constexpr const char* kUtf8 = "C.UTF-8";
constexpr const char* kBytes = "C";  // bytes as they come, Latin-1 letters included

// Each test gets a fresh folder `root` with the tools' working folder `work`
// inside it, so that anything written beside or above `work` shows up too.
class UuTools : public ::testing::Test {
protected:
  void SetUp() override { fs::create_directory(work); }

  // Runs a tool as a child process in `cwd` (default: `work`).
  Outcome Run(const std::string& tool, std::vector<std::string> args, fs::path cwd = {}) {
    return tool_run::Run(tool, std::move(args), cwd.empty() ? work : cwd);
  }

  static void Write(const fs::path& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
  }

  // Every entry under `root` with its content (or link target), hidden
  // temporary files included.
  std::map<std::string, std::string> Tree() const {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      std::string key = fs::relative(entry.path(), root).string();
      if (entry.is_symlink()) tree[key] = "-> " + fs::read_symlink(entry.path()).string();
      else if (entry.is_regular_file()) tree[key] = Read(entry.path());
      else tree[key] = "<dir>";
    }
    return tree;
  }

  TempFolder folder;
  fs::path root = folder.Path();
  fs::path work = root / "work";
};

TEST_F(UuTools, RoundTripEveryByteThroughBothTools) {
  fs::create_directory(root / "out");
  for (const UuSample& sample : UuSamples()) {
    SCOPED_TRACE(sample.label);
    Write(work / "Z.txt", sample.data);
    Outcome encoded = Run("uuencode.com", {"-o", "Z.txt"});
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    EXPECT_EQ(encoded.err, "");

    Outcome decoded = Run("uudecode.com", {"-o", "../work/Z.UUE"}, root / "out");
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_TRUE(Read(root / "out" / "Z.txt") == sample.data);

    // The same file with CR LF line ends decodes alike.
    std::string crlf;
    for (char c : Read(work / "Z.UUE")) crlf += c == '\n' ? "\r\n" : std::string(1, c);
    Write(root / "out" / "crlf.UUE", crlf);
    decoded = Run("uudecode.com", {"-o", "crlf.UUE"}, root / "out");
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_TRUE(Read(root / "out" / "Z.txt") == sample.data);
  }
}

TEST_F(UuTools, EncoderWritesTheExactUuencoding) {
  struct Case {
    std::string data;
    std::string lines;
  } cases[] = {
      {"Cat", "#0V%T\n"},
      {"", ""},
      {"\0"s, "!````\n"},
      {"BEGIN\r\n", "'0D5'24X-\"@``\n"},
      // Three bytes 01 01 01 are the sextets 0, 16, 4, 1.
      {std::string(45, '\x01'), "M" + Repeat("`0$!", 15) + "\n"},
  };
  for (const Case& c : cases) {
    Write(work / "Z.txt", c.data);
    ASSERT_EQ(Run("uuencode.com", {"-o", "Z.txt"}).status, 0);
    EXPECT_EQ(Read(work / "Z.UUE"), "begin 644 Z.txt\n" + c.lines + "`\nend\n");
  }
}

TEST_F(UuTools, EncoderNamesItsOutputAfterItsInput) {
  struct Case {
    const char* input;
    const char* output;
    const char* name;
  } cases[] = {
      {"Z.txt", "Z.UUE", "Z.txt"},          {"plain", "plain.UUE", "plain"},
      {"a.b.c", "a.b.UUE", "a.b.c"},        {".hidden", ".hidden.UUE", ".hidden"},
      {"sub/Z.txt", "sub/Z.UUE", "Z.txt"},  {"my file.txt", "my file.UUE", "my file.txt"},
  };
  fs::create_directory(work / "sub");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Write(work / c.input, "x");
    ASSERT_EQ(Run("uuencode.com", {c.input}).status, 0);
    EXPECT_EQ(Read(work / c.output), "begin 644 "s + c.name + "\n!>```\n`\nend\n");
  }
}

TEST_F(UuTools, ReplaceAnExistingOutputOnlyWhenAskedTo) {
  Write(work / "Z.txt", "Cat");
  Write(work / "Z.UUE", "keep");
  Outcome refused = Run("uuencode.com", {"Z.txt"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "uuencode.com: output file exists: Z.UUE: give -o to replace it\n");
  EXPECT_EQ(Read(work / "Z.UUE"), "keep");
  ASSERT_EQ(Run("uuencode.com", {"-o", "Z.txt"}).status, 0);

  Write(work / "Z.txt", "old");
  refused = Run("uudecode.com", {"Z.UUE"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "uudecode.com: output file exists: Z.txt: give -o to replace it\n");
  EXPECT_EQ(Read(work / "Z.txt"), "old");
  ASSERT_EQ(Run("uudecode.com", {"-o", "Z.UUE"}).status, 0);
  EXPECT_EQ(Read(work / "Z.txt"), "Cat");
  EXPECT_EQ(Tree().size(), 3u) << "no temporary file left behind";
}

TEST_F(UuTools, DecoderRefusesNamesOutsideTheCurrentFolder) {
  fs::create_directory(work / "sub");
  const bool tmpXExisted = fs::exists("/tmp/x");
  const std::vector<std::string> anyLocale = {
      "../x", "/tmp/x", (root / "abs").string(), "sub/x", ".", "..", "",
      "a\rb", "a\x01" "b", "a\x7f" "b",
      // C1 controls, in UTF-8 and as a stray byte
      "a\xc2\x85" "b", "a\xc2\x9b" "b", "a\x9b" "b",
      // bidirectional controls that can make a name look like another
      "txt.\xe2\x80\xae" "exe", "\xe2\x81\xa6x", "x\xe2\x80\x8f", "x\xd8\x9c",
      // invisible format characters: zero-width space, non-joiner, joiner,
      // word joiner, byte-order mark, soft hyphen, a tag
      "a\xe2\x80\x8b" "b", "a\xe2\x80\x8c" "b", "a\xe2\x80\x8d" "b", "a\xe2\x81\xa0" "b",
      "\xef\xbb\xbf" "a", "a\xc2\xad" "b", "a\xf3\xa0\x81\x81",
      // line and paragraph separators, spaces other than the plain one
      "a\xe2\x80\xa8" "b", "a\xe2\x80\xa9" "b", "a\xc2\xa0" "b", "a\xe3\x80\x80" "b",
      "a\xe2\x80\xaf" "b", "a\xe2\x80\x8a" "b",
      // no-break space and soft hyphen as ISO 8859 bytes
      "a\xa0" "b", "a\xad" "b",
      // names that pass for others: a variation selector after a name,
      // spaces at either end or only spaces, invisible fillers and
      // selectors, an overlay mark, a Cyrillic letter in a Latin word, a
      // decomposed name beside its composed twin, slash look-alikes
      "TEXTO.OUT\xef\xb8\x8f", " TEXTO.OUT", "TEXTO.OUT ", "   ", "a\xcd\x8f" "b",
      "a\xe1\x85\x9f" "b", "a\xe3\x85\xa4" "b", "a\xe2\xa0\x80" "b", "a\xef\xbe\xa0" "b",
      "a\xe1\xa0\x8b" "b", "a\xe1\x9e\xb4" "b", "a\xf3\xa0\x84\x80", "a\xcc\xb8" "b",
      "T\xd0\x95XTO.OUT", "cafe\xcc\x81.txt", "a\xef\xbc\x8f" "b", "a\xe2\x88\x95" "b",
      "a\xe2\x81\x84" "b", "a\xe2\xa7\xb8" "b",
      // what no identifier holds: an emoji, fullwidth letters, a sign as an
      // ISO 8859 byte
      "\xf0\x9f\x98\x80", "\xef\xbd\x86\xef\xbd\x95.txt", "a\xa3",
      // marks on no letter, twice the same, five stacked, in the wrong order
      "\xcc\x81" "a", "a.\xcc\x81", "q\xcc\x81\xcc\x81", "q\xcc\x80\xcc\x82\xcc\x83\xcc\x84\xcc\x86",
      "q\xcc\xa3\xcc\x9b",
      // Hangul letters that compose into a syllable; digits of two systems
      "\xe1\x84\x80\xe1\x85\xa1", "a\xd9\xa3" "3",
      // what Windows reads as a device, a drive, a stream or a path, or
      // shortens: refused everywhere, since texts travel between systems
      "CON", "con.txt", "nul .txt", "Aux.dat", "PRN", "Com1.log", "LPT9", "lpt0", "COM\xb2", "CONIN$",
      "conout$.txt", "a.", "a ", "a. .", "a:b", "C:x",
      "Z.txt:hidden", "a\\b", "..\\x", "\\\\server\\share\\x", "\\\\?\\C:\\x",
      // what Linux holds and Windows allows in no name
      "a<b", "a>b", "a|b", "a*b", "a?b", "a\"b", "*.txt", "?"};
  // Bytes that are not UTF-8, read as such where the locale is UTF-8: an
  // overlong "/", an overlong "a", a surrogate, a code point past the last,
  // a sequence cut short, a Latin-1 letter.
  const std::vector<std::string> notUtf8 = {"a\xc0\xaf" "b", "\xe0\x81\xa1", "a\xed\xa0\x80",
                                            "a\xf4\x90\x80\x80", "a\xe2\x80", "caf\xe9"};
  struct Case {
    const char* locale;
    const std::vector<std::string>* names;
  } cases[] = {{kUtf8, &anyLocale}, {kBytes, &anyLocale}, {kUtf8, &notUtf8}};
  for (const Case& c : cases) {
    ToolLocale locale(c.locale);
    for (const std::string& name : *c.names) {
      for (const char* option : {"-o", "--"}) {
        SCOPED_TRACE(name + " " + option + " " + c.locale);
        Write(work / "in.UUE", "begin 644 " + name + "\n#0V%T\n`\nend\n");
        auto before = Tree();
        Outcome outcome = Run("uudecode.com", {option, "in.UUE"});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err.rfind("uudecode.com: refusing the name on the begin line: in.UUE: \"", 0), 0u)
            << outcome.err;
        // The message shows the name with its controls escaped, never acted on.
        for (char ch : outcome.err)
          EXPECT_TRUE(ch == '\n' || (ch >= 32 && ch < 127)) << outcome.err;
        EXPECT_EQ(Tree(), before);
        EXPECT_EQ(fs::exists("/tmp/x"), tmpXExisted);
      }
    }
  }
}

TEST_F(UuTools, NamesWithLettersBeyondAsciiAreKept) {
  struct Case {
    std::string name;
    const char* locale;
  } cases[] = {
      {"caf\xc3\xa9.txt", kUtf8}, {"caf\xc3\xa9.txt", kBytes},
      {"\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", kUtf8},
      // a hyphen, beside the refused ranges
      {"a\xe2\x80\x90" "b", kUtf8},
      // names of one script to a word, a Latin extension after them
      {"notes 2024.txt", kUtf8}, {"na\xc3\xafve r\xc3\xa9sum\xc3\xa9.txt", kUtf8},
      {"\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac.txt", kUtf8},
      {"\xd0\x9e\xd1\x82\xd1\x87\xd1\x91\xd1\x82_final 2024.txt", kUtf8},
      {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab" "ABC.txt", kUtf8},
      {"\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4.txt", kUtf8},
      {"\xe0\xa4\xb9\xe0\xa4\xbf\xe0\xa4\xa8\xe0\xa5\x8d\xe0\xa4\xa6\xe0\xa5\x80.txt", kUtf8},
      // a mark on a letter that has no composed form with it
      {"q\xcc\x81", kUtf8},
      // a Latin-1 letter where names are bytes
      {"caf\xe9", kBytes},
      // near the names Windows keeps for devices, but not one
      {"COM10.txt", kUtf8}, {"CONSOLE", kBytes}, {"nul-notes.txt", kUtf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + c.locale);
    ToolLocale locale(c.locale);
    Write(work / c.name, "Cat");
    ASSERT_EQ(Run("uuencode.com", {c.name}).status, 0);
    fs::remove(work / c.name);
    const std::string encoded = fs::path(c.name).stem().string() + ".UUE";
    ASSERT_EQ(Run("uudecode.com", {encoded}).status, 0);
    EXPECT_EQ(Read(work / c.name), "Cat");
    fs::remove(work / c.name);
    fs::remove(work / encoded);
  }
}

TEST_F(UuTools, EncoderRefusesANameItsDecoderWouldRefuse) {
  ToolLocale locale(kUtf8);
  struct Case {
    std::string name;
    const char* why;
  } cases[] = {
      {"txt.\xe2\x80\xae" "exe", "holds a bidirectional control character"},
      {"a\xe2\x80\x8b" "b", "holds an invisible format character"},
      {"a\xe2\x80\xa8" "b", "holds a line or paragraph separator"},
      {"a\xc2\xa0" "b", "holds a space other than the plain space"},
      {"caf\xe9", "is not valid UTF-8"},
      {"T\xd0\x95XTO.txt", "mixes letters of different scripts in one word"},
      {"a\xe3\x85\xa4.txt", "holds an invisible character"},
      {"cafe\xcc\x81.txt", "is not in Unicode's composed form (NFC)"},
      {" a.txt", "begins or ends with a space"},
      {"NUL.txt", "is a device on Windows"},
      // the superscript digits that make device names on Windows are no
      // digits of a name
      {"COM\xc2\xb9", "holds a character that is not a letter, digit or mark of a script in use"},
      {"a:b", "holds a \":\", a drive or a stream on Windows"},
      {"a<b", "holds a \"<\", which Windows allows in no name"},
      {"a>b", "holds a \">\", which Windows allows in no name"},
      {"a|b", "holds a \"|\", which Windows allows in no name"},
      {"a*b", "holds a \"*\", which Windows allows in no name"},
      {"a?b", "holds a \"?\", which Windows allows in no name"},
      {"a\"b", "holds a '\"', which Windows allows in no name"},
      // the first such character is the one named
      {"a?b*c", "holds a \"?\", which Windows allows in no name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Write(work / c.name, "Cat");
    auto before = Tree();
    Outcome outcome = Run("uuencode.com", {c.name});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find(": its name "s + c.why + "\n"), std::string::npos) << outcome.err;
    EXPECT_EQ(Tree(), before);
  }
}

TEST_F(UuTools, NamesUpToTheFileSystemsLimitWork) {
  for (std::size_t length : {250u, 254u, 255u}) {
    SCOPED_TRACE(length);
    const std::string name = std::string(length - 4, 'n') + ".txt";
    Write(work / name, "Cat");
    Outcome encoded = Run("uuencode.com", {name});
    ASSERT_EQ(encoded.status, 0) << encoded.err;
    fs::remove(work / name);
    Outcome decoded = Run("uudecode.com", {std::string(length - 4, 'n') + ".UUE"});
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_EQ(Read(work / name), "Cat");
  }
  const std::string tooLong(256, 'n');
  Write(work / "long.UUE", "begin 644 " + tooLong + "\n#0V%T\n`\nend\n");
  auto before = Tree();
  Outcome outcome = Run("uudecode.com", {"long.UUE"});
  EXPECT_EQ(outcome.err, "uudecode.com: cannot create: " + std::string(60, 'n') + "...: File name too long\n");
  EXPECT_EQ(Tree(), before);
}

TEST_F(UuTools, MessagesNameTheRealOutputCutShort) {
  const std::string name = std::string(200, 'x') + ".txt";
  Write(work / name, "Cat");
  Write(work / (std::string(200, 'x') + ".UUE"), "keep");
  EXPECT_EQ(Run("uuencode.com", {name}).err,
            "uuencode.com: output file exists: " + std::string(60, 'x') + "...: give -o to replace it\n");
  // /proc takes no new file: the failure names the output, not a temporary.
  Outcome outcome = Run("uuencode.com", {"/proc/version"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err.rfind("uuencode.com: cannot create: /proc/version.UUE: ", 0), 0u) << outcome.err;
}

TEST_F(UuTools, AReplacedOutputKeepsItsPermissions) {
  Write(work / "Z.txt", "Cat");
  ASSERT_EQ(Run("uuencode.com", {"Z.txt"}).status, 0);
  // A decoded file takes the old one's permissions without execute bits: its
  // new content came from elsewhere.
  for (mode_t mode : {0600u, 0640u, 0444u, 0755u, 0700u}) {
    SCOPED_TRACE(mode);
    for (const char* output : {"Z.UUE", "Z.txt"}) {
      ASSERT_EQ(::chmod((work / output).c_str(), mode), 0);
      const bool decoded = output == std::string("Z.txt");
      ASSERT_EQ(Run(decoded ? "uudecode.com" : "uuencode.com", {"-o", decoded ? "Z.UUE" : "Z.txt"}).status, 0);
      struct stat info {};
      ASSERT_EQ(::stat((work / output).c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, decoded ? mode & 0666 : mode) << output;
    }
  }
}

TEST_F(UuTools, DecoderNeverWritesThroughOrReplacesALink) {
  Write(root / "target", "precious");
  fs::create_symlink(root / "target", work / "Z.txt");
  fs::create_directory(work / "dir");
  Write(work / "Z.UUE", "begin 644 Z.txt\n#0V%T\n`\nend\n");
  Write(work / "D.UUE", "begin 644 dir\n#0V%T\n`\nend\n");
  auto before = Tree();
  for (const char* option : {"-o", "--"}) {
    SCOPED_TRACE(option);
    EXPECT_EQ(Run("uudecode.com", {option, "Z.UUE"}).status, 1);
    EXPECT_EQ(Run("uudecode.com", {option, "D.UUE"}).status, 1);
    EXPECT_EQ(Tree(), before);
  }
  EXPECT_EQ(Run("uudecode.com", {"-o", "Z.UUE"}).err,
            "uudecode.com: will not replace: Z.txt: not a regular file\n");
}

// The begin line's mode, less the umask, without execute or set-id bits; a
// mode that leaves the user unable to read the file gives the plain one.
TEST_F(UuTools, DecodedFileIsNeverExecutableOrSetIdAndAlwaysReadable) {
  const mode_t umask = ::umask(022);
  struct Case {
    const char* mode;
    mode_t expected;
  } cases[] = {{"4777", 0644}, {"755", 0644}, {"700", 0600}, {"644", 0644}, {"444", 0444},
               {"0", 0644},    {"000", 0644}, {"200", 0644}, {"044", 0644}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Write(work / "Z.UUE", "begin "s + c.mode + " run.sh\n#0V%T\n`\nend\n");
    ASSERT_EQ(Run("uudecode.com", {"Z.UUE"}).status, 0);
    struct stat info {};
    ASSERT_EQ(::lstat((work / "run.sh").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.expected);
    fs::remove(work / "run.sh");
  }
  ::umask(umask);
}

TEST_F(UuTools, MalformedFilesFailNamingTheLineAndWriteNothing) {
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"begin 644 Z.txt\n#0V%T\n#0v%T\n`\nend\n", "line 3: character out of range in column 3"},
      {"begin 644 Z.txt\n#0V%T\n$0V%T\n`\nend\n", "line 3: line length does not match its length character"},
      {"begin 644 Z.txt\n#0V%T\n`\n", "line 4: the file ends where the \"end\" line should be"},
      {"#0V%T\n`\nend\n", "line 1: expected the \"begin\" line"},
      {"begin 644 Z.txt\r\n!80`\r\n!80\r\n\r\n`\r\nend\r\n", "line 5: expected the \"end\" line"},
      {"begin 644 Z.txt\nM" + std::string(60, '_') + "\nM" + std::string(30, '_'),
       "line 3: line length does not match its length character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Write(work / "Z1.UUE", c.text);
    auto before = Tree();
    Outcome outcome = Run("uudecode.com", {"-o", "Z1.UUE"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "uudecode.com: Z1.UUE: "s + c.error + "\n");
    EXPECT_EQ(Tree(), before);
  }
}

TEST_F(UuTools, EndlessInputIsJudgedOnItsFirstLine) {
  Outcome outcome = Run("uudecode.com", {"/dev/zero"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "uudecode.com: /dev/zero: line 1: expected the \"begin\" line\n");
  EXPECT_EQ(Tree().size(), 1u);
}

// Read from a pipe whose writer stays open, the decoder finishes at the
// "end" line rather than waiting for the end of the input.
TEST_F(UuTools, DecoderFinishesAtTheEndLineOfAPipe) {
  const std::vector<std::string> calls[] = {{"/dev/stdin"}, {"-"}, {}};
  for (const std::vector<std::string>& args : calls) {
    SCOPED_TRACE(args.empty() ? "no FILE" : args[0]);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::dup2(pipeFds[0], 0) < 0) ::_exit(126);
      ::close(pipeFds[1]);
      tool_run::BecomeTool(tool_run::ToolPath("uudecode.com"), args, work);
    }
    ::close(pipeFds[0]);
    const std::string text = "begin 644 Z.txt\n#0V%T\n`\nend\n";
    ASSERT_EQ(::write(pipeFds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    int status = 0;
    pid_t done = 0;
    for (int wait = 0; wait < 1000 && done == 0; ++wait) {
      done = ::waitpid(pid, &status, WNOHANG);
      if (done == 0) ::usleep(10000);
    }
    ::close(pipeFds[1]);
    if (done == 0) ::waitpid(pid, &status, 0);
    EXPECT_NE(done, 0) << "still waiting after 10 s";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Read(work / "Z.txt"), "Cat");
    fs::remove(work / "Z.txt");
  }
}

TEST_F(UuTools, ReportMissingInputInOneLine) {
  for (const char* tool : {"uuencode.com", "uudecode.com"}) {
    Outcome outcome = Run(tool, {"-o", "missing.txt"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, tool + ": cannot read: missing.txt: No such file or directory\n"s);
  }
  EXPECT_TRUE(Tree().size() == 1u);
}

TEST_F(UuTools, WrongCallsSayWhatIsWrongBeforeTheUsageAndHelpSucceeds) {
  const std::map<std::string, std::string> usage = {
      {"uuencode.com", "usage: uuencode.com [-o] [-n NAME] FILE [OUTPUT]\n"},
      {"uudecode.com", "usage: uudecode.com [-o] [FILE [OUTPUT]]\n"}};
  struct WrongCall {
    const char* tool;  // nullptr: both
    std::vector<std::string> args;
    const char* said;
  } wrongCalls[] = {
      // the decoder reads standard input without FILE
      {"uuencode.com", {}, "no FILE given"},
      {"uuencode.com", {"-o"}, "no FILE given"},
      {"uuencode.com", {"-n", "x"}, "no FILE given"},
      {"uuencode.com", {"f", "-n"}, "-n: no NAME given"},
      {"uudecode.com", {"-n", "x", "f"}, "-n: unknown option"},
      {nullptr, {"-x", "f"}, "-x: unknown option"},
      {nullptr, {"f", "-x"}, "-x: unknown option"},
      {nullptr, {"a", "b", "c"}, "c: a third operand; the tool takes FILE and OUTPUT"},
      {nullptr, {"-o", "-", "-", "-"}, "-: a third operand; the tool takes FILE and OUTPUT"},
      {nullptr, {"a", "b", "--", "-c"}, "-c: a third operand; the tool takes FILE and OUTPUT"},
      {nullptr, {""}, "an empty argument"},
      {nullptr, {"a", ""}, "an empty argument"},
  };
  for (const auto& [tool, usageLine] : usage) {
    SCOPED_TRACE(tool);
    for (const WrongCall& call : wrongCalls) {
      if (call.tool != nullptr && call.tool != tool) continue;
      Outcome outcome = Run(tool, call.args);
      EXPECT_EQ(outcome.status, 2);
      EXPECT_EQ(outcome.err, tool + ": "s + call.said + "\n" + usageLine);
    }
    Outcome help = Run(tool, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.substr(0, usageLine.size()), usageLine);
  }
  EXPECT_TRUE(Tree().size() == 1u);
}

// "-" stands for standard input and standard output, and the decoder reads
// standard input without FILE; a file output is still written whole or not
// at all.
TEST_F(UuTools, ToolsFilterThroughStandardStreams) {
  const std::string cat = "begin 644 Z.txt\n#0V%T\n`\nend\n";
  Write(work / "Z.txt", "Cat");
  const std::string note = "begin 644 note.txt\n#0V%T\n`\nend\n";
  Write(work / "Z1.UUE", note);
  struct Case {
    const char* tool;
    std::vector<std::string> args;
    std::string in;
    int status;
    std::string out;
    std::map<std::string, std::string> written;  // new files in `work`
    std::string err;                             // the start of it
  } cases[] = {
      {"uuencode.com", {"-"}, "Cat", 0, "begin 644 stdin\n#0V%T\n`\nend\n", {}, ""},
      {"uuencode.com", {"-n", "Z.txt", "-"}, "Cat", 0, cat, {}, ""},
      {"uuencode.com", {"-", "-"}, "", 0, "begin 644 stdin\n`\nend\n", {}, ""},
      {"uuencode.com", {"Z.txt", "-"}, "", 0, cat, {}, ""},
      {"uuencode.com", {"-", "out.UUE"}, "Cat", 0, "", {{"out.UUE", "begin 644 stdin\n#0V%T\n`\nend\n"}}, ""},
      {"uuencode.com", {"-n", "a.bin", "Z.txt", "Z2.UUE"}, "", 0, "",
       {{"Z2.UUE", "begin 644 a.bin\n#0V%T\n`\nend\n"}}, ""},
      {"uuencode.com", {"-n", "a:b", "-"}, "Cat", 1, "", {},
       "uuencode.com: cannot encode: standard input: its name holds a \":\""},
      {"uuencode.com", {"Z.txt", "Z1.UUE"}, "", 1, "", {},
       "uuencode.com: output file exists: Z1.UUE: give -o to replace it\n"},
      {"uuencode.com", {"-o", "Z.txt", "./Z.txt"}, "", 1, "", {},
       "uuencode.com: cannot encode: Z.txt: the output would replace the input\n"},
      {"uudecode.com", {}, note, 0, "", {{"note.txt", "Cat"}}, ""},
      {"uudecode.com", {"-o", "-"}, note, 0, "", {{"note.txt", "Cat"}}, ""},
      {"uudecode.com", {"-", "-"}, note, 0, "Cat", {}, ""},
      {"uudecode.com", {"Z1.UUE", "-"}, "", 0, "Cat", {}, ""},
      {"uudecode.com", {"-", "copy.bin"}, note, 0, "", {{"copy.bin", "Cat"}}, ""},
      {"uudecode.com", {"Z1.UUE", "Z.txt"}, "", 1, "", {},
       "uudecode.com: output file exists: Z.txt: give -o to replace it\n"},
      // whole or not at all: a text cut short leaves no file, and its bytes
      // already given to standard output are followed by the failure
      {"uudecode.com", {}, "begin 644 cut.txt\n#0V%T\n", 1, "", {},
       "uudecode.com: standard input: line 3: "},
      {"uudecode.com", {"-", "cut.txt"}, "begin 644 Z.txt\n#0V%T\n", 1, "", {},
       "uudecode.com: standard input: line 3: "},
      {"uudecode.com", {"-", "-"}, "begin 644 Z.txt\n#0V%T\n", 1, "Cat", {},
       "uudecode.com: standard input: line 3: "},
      // the name is checked wherever the bytes go
      {"uudecode.com", {"-", "-"}, "begin 644 a|b\n#0V%T\n`\nend\n", 1, "", {},
       "uudecode.com: refusing the name on the begin line: standard input: \"a|b\" holds a \"|\""},
  };
  for (const Case& c : cases) {
    std::string call = c.tool;
    for (const std::string& arg : c.args) call += " " + arg;
    SCOPED_TRACE(call);
    auto expected = Tree();
    for (const auto& [name, content] : c.written) expected["work/" + name] = content;
    Outcome outcome = tool_run::Run(c.tool, c.args, work, c.in);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err.substr(0, c.err.size()), c.err);
    if (c.err.empty()) {
      EXPECT_EQ(outcome.err, "");
    }
    EXPECT_EQ(Tree(), expected);
    for (const auto& [name, content] : c.written) fs::remove(work / name);
  }
}

// Through real pipes, as a shell joins them: text in, the file out, and the
// bytes back through both tools and out again.
TEST_F(UuTools, ToolsJoinInAPipeline) {
  const std::string data = Repeat("every byte \x00\xff\r\n"s, 5000);
  std::vector<Outcome> run = tool_run::RunPipeline(
      {{"uuencode.com", {"-n", "note.txt", "-"}}, {"uudecode.com", {}}}, work, data);
  ASSERT_EQ(run.size(), 2u);
  EXPECT_EQ(run[0].status, 0) << run[0].err;
  EXPECT_EQ(run[1].status, 0) << run[1].err;
  EXPECT_TRUE(Read(work / "note.txt") == data);

  run = tool_run::RunPipeline({{"uuencode.com", {"-"}}, {"uudecode.com", {"-", "-"}}}, work, data);
  ASSERT_EQ(run.size(), 2u);
  EXPECT_EQ(run[1].status, 0) << run[1].err;
  EXPECT_TRUE(run[1].out == data);
  EXPECT_EQ(Tree().size(), 2u) << "only note.txt written";
}

}  // namespace
