// What a started child gets from us, what we learn of it, and how a program
// that cannot start is reported.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "runner/Runner.h"
#include "runner/SecretPipe.h"
#include "RunnerTestSupport.h"

namespace {

namespace fs = std::filesystem;
using runner::RunProgramAndWaitForRelease;
using runner_test::HelperLine;
using runner_test::ReadFile;
using runner_test::RecordingHost;
using Calls = std::vector<std::string>;

class RunnerChild : public runner_test::InTempFolder {};

TEST_F(RunnerChild, ArgumentTextReachesTheChildUnchangedWithoutAShell) {
  struct Case {
    std::string arguments;
    std::string received;
    const char* notCreated;
  };
  for (const Case& c : {Case{"Z.UUE>Z1.txt", "Z.UUE>Z1.txt\n", "Z1.txt"},
                        Case{"-u Z.txt>Z1.UUE", "-u\nZ.txt>Z1.UUE\n", "Z1.UUE"},
                        Case{"\"a  b\" $HOME;touch\tx|y", "a  b\n$HOME;touch\nx|y\n", "x"}}) {
    SCOPED_TRACE(c.arguments);
    RecordingHost host;
    EXPECT_TRUE(RunProgramAndWaitForRelease(HelperLine("write-args", c.arguments), host));
    // Written in our current folder, so the child ran there.
    EXPECT_EQ(ReadFile(folder_ / "args.out"), c.received);
    EXPECT_FALSE(fs::exists(folder_ / c.notCreated));
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "events"), std::ssize(host.calls));
  }
}

TEST_F(RunnerChild, ChildHoldsOnlyDevNullInAndOutAndThePipeForErrors) {
  // Neither an ordinary descriptor nor a close-on-exec one may leak.
  const int plain = open("/dev/zero", O_RDONLY);
  const int cloexec = open("/dev/zero", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(plain, 3);
  RecordingHost host;
  runner::RunResult result;
  EXPECT_TRUE(RunProgramAndWaitForRelease(HelperLine("list-fds"), host, &result));
  close(plain);
  close(cloexec);

  std::istringstream lines(result.errorTail);
  std::vector<std::string> fds;
  for (std::string line; std::getline(lines, line);) fds.push_back(line);
  ASSERT_EQ(fds.size(), 3u) << result.errorTail;
  EXPECT_EQ(fds[0], "0 /dev/null");
  EXPECT_EQ(fds[1], "1 /dev/null");
  EXPECT_EQ(fds[2].rfind("2 pipe:", 0), 0u) << fds[2];
}

// A secret's pipe reaches the one child it is started for, under the same
// number, and that child reads the secret to the pipe's end; the children
// started without it never hold it.
TEST_F(RunnerChild, ASecretPipeReachesOnlyTheChildItIsFor) {
  int error = 0;
  std::optional<runner::SecretPipe> pipe = runner::SecretPipe::Holding("open sesame", error);
  ASSERT_TRUE(pipe) << error;
  const std::string fd = std::to_string(pipe->ReadEnd());
  RecordingHost host;
  runner::RunResult result;
  EXPECT_TRUE(RunProgramAndWaitForRelease(HelperLine("list-fds"), host, &result, pipe->ReadEnd()));
  EXPECT_NE(result.errorTail.find("\n" + fd + " pipe:"), std::string::npos) << result.errorTail;
  EXPECT_EQ(std::count(result.errorTail.begin(), result.errorTail.end(), '\n'), 4) << result.errorTail;
  EXPECT_TRUE(RunProgramAndWaitForRelease(HelperLine("list-fds"), host, &result));
  EXPECT_EQ(result.errorTail.find("\n" + fd + " "), std::string::npos) << result.errorTail;

  EXPECT_TRUE(RunProgramAndWaitForRelease("\"sh\" -c \"cat <&" + fd + " > got\"", host, &result, pipe->ReadEnd()));
  EXPECT_EQ(result.exitStatus, 0) << result.errorTail;
  EXPECT_EQ(ReadFile(folder_ / "got"), "open sesame");

  // A secret larger than any pipe is sure to take is refused, not waited on.
  EXPECT_FALSE(runner::SecretPipe::Holding(std::string(runner::SecretPipe::kMaxBytes + 1, 'x'), error));
  EXPECT_EQ(error, EMSGSIZE);
}

// The message names the command line, then the system's reason.
TEST_F(RunnerChild, ProgramThatCannotStartIsReportedOnceThenFalse) {
  std::ofstream(folder_ / "not-executable") << "#!/bin/sh\n";
  chmod((folder_ / "not-executable").c_str(), 0644);
  // A tool that is there, where the search finds it, but cannot run.
  fs::create_directory(folder_ / "tools");
  std::ofstream(folder_ / "tools/texto.exe") << "#!/bin/sh\n";
  chmod((folder_ / "tools/texto.exe").c_str(), 0644);
  setenv("PATH", ("/usr/bin:/bin:" + (folder_ / "tools").string()).c_str(), 1);
  const struct {
    std::string line;
    std::string reason;
  } cases[] = {
      {"\"no-such-tool.com\" -o Z.txt", "No such file or directory"},
      {"\"texto.exe\" Z.UUE>Z1.txt", "Permission denied"},
      {"\"" + (folder_ / "not-executable").string() + "\" x", "Permission denied"},
      {"\"" + folder_.string() + "\"", "Permission denied"},  // a folder
      {"\"" + (folder_ / "missing").string() + "\"", "No such file or directory"},
      {"  ", "No such file or directory"},
      {"", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    RecordingHost host;
    runner::RunResult result;
    result.started = true;
    EXPECT_FALSE(RunProgramAndWaitForRelease(c.line, host, &result));
    EXPECT_EQ(host.calls,
              (Calls{"beep", "message:Could not start the RunTime Module: " + c.line + "\n" + c.reason}));
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.startFailure, c.reason);
  }
}

TEST_F(RunnerChild, ProgramPlantedInTheCurrentFolderRunsOnlyWhenPathNamesIt) {
  fs::copy_file(fs::path(RUNNER_HELPER_DIR) / "write-args", folder_ / "planted.com");
  const std::string line = "\"planted.com\" ran";
  RecordingHost host;

  // Empty PATH entries mean the current folder to a shell; not to us.
  setenv("PATH", ":/usr/bin::/bin:", 1);
  EXPECT_FALSE(RunProgramAndWaitForRelease(line, host));
  EXPECT_FALSE(fs::exists(folder_ / "args.out"));
  EXPECT_EQ(host.calls,
            (Calls{"beep", "message:Could not start the RunTime Module: " + line + "\nNo such file or directory"}));

  setenv("PATH", "/usr/bin:.", 1);
  EXPECT_TRUE(RunProgramAndWaitForRelease(line, host));
  EXPECT_EQ(ReadFile(folder_ / "args.out"), "ran\n");
}

TEST_F(RunnerChild, ProgramIsFoundOnPath) {
  setenv("PATH", "/nonexistent:" RUNNER_HELPER_DIR, 1);
  RecordingHost host;
  EXPECT_TRUE(RunProgramAndWaitForRelease("\"write-args\" -o Z.txt", host));
  EXPECT_EQ(ReadFile(folder_ / "args.out"), "-o\nZ.txt\n");
}

TEST_F(RunnerChild, ResultTellsHowTheChildEndedAndTrueWhateverTheStatus) {
  RecordingHost host;
  runner::RunResult result;
  EXPECT_TRUE(RunProgramAndWaitForRelease(HelperLine("exit-three"), host, &result));
  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_EQ(result.termSignal, 0);
  EXPECT_EQ(result.errorTail, "exit-three: cannot open Z.txt\n");

  EXPECT_TRUE(RunProgramAndWaitForRelease(HelperLine("exit-now"), host, &result));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.errorTail, "");

  // Ignored here, SIGTERM must still end the child: it starts with defaults.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGTERM, &ignore, &previous);
  const bool started = RunProgramAndWaitForRelease(HelperLine("raise-signal"), host, &result);
  sigaction(SIGTERM, &previous, nullptr);
  EXPECT_TRUE(started);
  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.exitStatus, -1);
  EXPECT_EQ(result.termSignal, SIGTERM);
}

// A stop reaches the tool and whatever it started (its process group), and
// the call still waits for the tool's end and tells how it ended.
TEST_F(RunnerChild, AStopEndsTheToolAndWhatItStarted) {
  RecordingHost host;
  host.onPass = [&] {
    if (fs::exists(folder_ / "started")) runner::StopRunningTools(SIGTERM);
  };
  runner::RunResult result;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(RunProgramAndWaitForRelease("\"sh\" -c \"sleep 30 & echo $! > started; wait\"", host, &result));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_EQ(result.termSignal, SIGTERM);
  const std::string stat = "/proc/" + ReadFile(folder_ / "started").substr(0, ReadFile(folder_ / "started").find('\n')) + "/stat";
  // Gone, or a zombie left to whoever reaps orphans here.
  for (int tries = 0; tries < 100 && fs::exists(stat) && ReadFile(stat).find(") Z ") == std::string::npos; ++tries)
    usleep(50000);
  EXPECT_TRUE(!fs::exists(stat) || ReadFile(stat).find(") Z ") != std::string::npos) << "what the tool started lives on";
  runner::StopRunningTools(SIGKILL);  // no call waits: reaches nothing
}

TEST_F(RunnerChild, ChattyChildDoesNotBlockAndOnlyItsLastBytesAreKept) {
  const long total = 5L << 20;  // far beyond a pipe's 64 KiB
  RecordingHost host;
  runner::RunResult result;
  EXPECT_TRUE(RunProgramAndWaitForRelease(HelperLine("chatter", std::to_string(total)), host, &result));
  EXPECT_EQ(result.exitStatus, 0);
  std::string expected;
  for (long k = total - 4096; k < total; ++k) expected += static_cast<char>('a' + k % 26);
  EXPECT_EQ(result.errorTail, expected);
}

}  // namespace
