// A tool stopped at any moment of a large run leaves its folder as it found
// it or holding the whole output: never a partial file, never a temporary.
// Each round kills the tool a little later than the last, until a round
// finds it done. The one moment a timed kill can hardly hit, between the
// replacing file taking its hidden name and the rename over the output, is
// hit exactly by a tracer that sends the signal as the rename starts.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "../common/TempFolder.h"
#include "../common/ToolRun.h"
#include "outputfile.h"

namespace {

namespace fs = std::filesystem;

// Every entry of the folder, hidden ones included, with its size: the tools
// never write their input, and the output's content is checked apart.
std::map<std::string, std::uintmax_t> Listing(const fs::path& folder) {
  std::map<std::string, std::uintmax_t> entries;
  for (const auto& entry : fs::directory_iterator(folder))
    entries[entry.path().filename().string()] = entry.file_size();
  return entries;
}

std::string RandomBytes(std::size_t size) {
  std::mt19937_64 random(3);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

TEST(UuToolsKilled, LeaveTheFolderAsItWasOrWithTheWholeOutput) {
  TempFolder scratch;
  const std::string data = RandomBytes(4 << 20);
  WriteBytes(scratch / "data.bin", data);
  ASSERT_EQ(tool_run::Run("uuencode.com", {"data.bin"}, scratch.Path()).status, 0);
  const std::string encoded = ReadBytes(scratch / "data.UUE");

  struct Case {
    const char* tool;
    const char* input;
    const std::string* inputBytes;
    const char* output;
    const std::string* outputBytes;
  } cases[] = {
      {"uuencode.com", "data.bin", &data, "data.UUE", &encoded},
      {"uudecode.com", "data.UUE", &encoded, "data.bin", &data},
  };
  for (const Case& c : cases) {
    for (bool replacing : {false, true}) {
      for (int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(std::string(c.tool) + (replacing ? " replacing, " : " new, ") + strsignal(signal));
        bool killedMidway = false;
        bool finished = false;
        for (auto delay = std::chrono::microseconds(0); !finished;
             delay = delay * 2 + std::chrono::milliseconds(1)) {
          ASSERT_LT(delay, std::chrono::seconds(30)) << "the tool never finished";
          TempFolder folder;
          WriteBytes(folder / c.input, *c.inputBytes);
          if (replacing) WriteBytes(folder / c.output, "the old output");
          const auto before = Listing(folder.Path());

          const pid_t pid = tool_run::Start(c.tool, {"-o", c.input}, folder.Path());
          std::this_thread::sleep_for(delay);
          ::kill(pid, signal);
          int status = 0;
          ASSERT_EQ(::waitpid(pid, &status, 0), pid);

          const auto after = Listing(folder.Path());
          if (after == before) {
            killedMidway = true;
            continue;
          }
          finished = true;
          ASSERT_EQ(after.size(), 2u);
          EXPECT_TRUE(ReadBytes(folder / c.output) == *c.outputBytes) << "a partial output";
        }
        EXPECT_TRUE(killedMidway) << "no round stopped the tool before its end";
      }
    }
  }
}

// Runs `command` in `cwd`, its standard error kept; the status is the exit
// status, or minus the signal it died of.
tool_run::Outcome RunCommand(std::vector<std::string> command, const fs::path& cwd) {
  TempFolder scratch;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int err = ::open((scratch / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = ::open("/dev/null", O_RDWR);
    if (err < 0 || null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(err, 2) < 0 ||
        ::chdir(cwd.c_str()) != 0)
      ::_exit(125);
    // A signal ignored here (a background job's SIGINT) would stay ignored.
    for (int other : {SIGTERM, SIGINT, SIGHUP}) std::signal(other, SIG_DFL);
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  tool_run::Outcome outcome;
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  outcome.err = ReadBytes(scratch / "err");
  return outcome;
}

// Runs `tool` under strace, which sends `signal` as the tool enters its
// first rename (whichever of the rename calls the C library makes), after
// failing the call with EINTR when `failIt` is set. strace dies of the
// signal its tracee died of.
tool_run::Outcome RunWithSignalAtRename(const std::string& tool, const std::vector<std::string>& args,
                                        const fs::path& cwd, const char* signal, bool failIt) {
  std::vector<std::string> command = {"strace", "-f", "-o", "/dev/null", "-e",
                                      std::string("inject=/^renameat:signal=") + signal +
                                          (failIt ? ":error=EINTR" : ""),
                                      "--", tool_run::ToolPath(tool)};
  command.insert(command.end(), args.begin(), args.end());
  return RunCommand(command, cwd);
}

// Why tracing cannot run here, or empty.
std::string WhyNoTracing() {
  TempFolder folder;
  tool_run::Outcome probe = RunCommand({"strace", "-o", "/dev/null", "--", "true"}, folder.Path());
  if (probe.status == 127) return "strace is missing (scripts/setup.sh installs it)";
  if (probe.status != 0) return "strace cannot trace here: " + probe.err;
  return "";
}

// A file replacing an existing output needs a second name for the moment of
// the rename. SIGKILL there leaves the whole new output under that hidden
// name; the next run writing that output removes it. The signals that end a
// session remove it at once.
TEST(UuToolsKilled, AtTheRenameLeaveNothingTheNextRunDoesNotRemove) {
  const std::string why = WhyNoTracing();
  if (why.rfind("strace is missing", 0) == 0) FAIL() << why;
  if (!why.empty()) GTEST_SKIP() << why;

  TempFolder scratch;
  WriteBytes(scratch / "data.bin", RandomBytes(100000));
  ASSERT_EQ(tool_run::Run("uuencode.com", {"data.bin"}, scratch.Path()).status, 0);
  struct Case {
    const char* tool;
    std::vector<std::string> args;
    const char* input;
    const char* output;
  } cases[] = {
      {"uuencode.com", {"-o", "data.bin"}, "data.bin", "data.UUE"},
      {"uudecode.com", {"-o", "data.UUE"}, "data.UUE", "data.bin"},
      {"texto.exe", {"data.UUE>Z1.txt"}, "data.UUE", "Z1.txt"},
  };
  for (const Case& c : cases) {
    TempFolder done;
    fs::copy_file(scratch / c.input, done / c.input);
    ASSERT_EQ(tool_run::Run(c.tool, c.args, done.Path()).status, 0);
    const std::string wholeOutput = ReadBytes(done / c.output);

    struct Signal {
      const char* name;
      int number;
      bool failTheRename;
    } signals[] = {{"KILL", SIGKILL, false}, {"TERM", SIGTERM, true}, {"INT", SIGINT, true},
                   {"HUP", SIGHUP, true}};
    for (const Signal& signal : signals) {
      SCOPED_TRACE(std::string(c.tool) + " SIG" + signal.name);
      TempFolder folder;
      fs::copy_file(scratch / c.input, folder / c.input);
      WriteBytes(folder / c.output, "the old output");
      tool_run::Outcome killed =
          RunWithSignalAtRename(c.tool, c.args, folder.Path(), signal.name, signal.failTheRename);
      ASSERT_EQ(killed.status, -signal.number) << killed.err;
      EXPECT_EQ(ReadBytes(folder / c.output), "the old output");

      auto after = Listing(folder.Path());
      after.erase(c.input);
      after.erase(c.output);
      if (signal.number == SIGKILL) {
        ASSERT_EQ(after.size(), 1u);
        const std::string leftover = after.begin()->first;
        EXPECT_EQ(leftover.rfind(toolio::UnfinishedNamePrefix(fs::path(c.output).filename().string()), 0), 0u)
            << leftover;
        EXPECT_TRUE(ReadBytes(folder / leftover) == wholeOutput);
        tool_run::Outcome next = tool_run::Run(c.tool, c.args, folder.Path());
        ASSERT_EQ(next.status, 0) << next.err;
        after = Listing(folder.Path());
        EXPECT_EQ(after.size(), 2u) << "the leftover is gone";
        EXPECT_TRUE(ReadBytes(folder / c.output) == wholeOutput);
      } else {
        EXPECT_TRUE(after.empty()) << after.begin()->first;
      }
    }
  }
}

}  // namespace
