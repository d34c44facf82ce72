#pragma once
// Runs one of our outside tools as a child process, the way the program
// does: no shell, every argument as it stands (">" included), in a given
// working folder. Standard output and error go to files in a scratch folder
// of their own (a fresh temporary folder), so large outputs cannot block the child and nothing appears
// beside the files under test.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "TempFolder.h"

namespace tool_run {

struct Outcome {
  int status = -1;  // exit status, -1 when the tool did not exit normally
  std::string out;
  std::string err;
};

// The tool's path in the build's bin folder.
inline std::string ToolPath(const std::string& tool) {
  const char* bin = std::getenv("VEXTREL_BIN_DIR");
  return std::string(bin ? bin : ".") + "/" + tool;
}

inline std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// In a forked child: moves to `cwd` and becomes `program` with `args`, or
// ends with 126 (no such folder) or 127 (not started).
[[noreturn]] inline void BecomeTool(std::string program, std::vector<std::string> args,
                                    const std::filesystem::path& cwd) {
  if (::chdir(cwd.c_str()) != 0) ::_exit(126);
  std::vector<char*> argv{program.data()};
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

// Starts `tool` in `cwd` without waiting for it, its standard input, output
// and error on the files named (opened for it in the child).
inline pid_t Start(const std::string& tool, std::vector<std::string> args,
                   const std::filesystem::path& cwd, const std::string& in = "/dev/null",
                   const std::string& out = "/dev/null", const std::string& err = "/dev/null") {
  std::string program = ToolPath(tool);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int inFd = ::open(in.c_str(), O_RDONLY);
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (inFd < 0 || outFd < 0 || errFd < 0 || ::dup2(inFd, 0) < 0 || ::dup2(outFd, 1) < 0 ||
        ::dup2(errFd, 2) < 0)
      ::_exit(125);
    BecomeTool(std::move(program), std::move(args), cwd);
  }
  return pid;
}

// Runs `tool` to its end with `input` on its standard input.
inline Outcome Run(const std::string& tool, std::vector<std::string> args,
                   const std::filesystem::path& cwd, const std::string& input = "") {
  TempFolder scratch;
  std::ofstream(scratch / "in", std::ios::binary) << input;
  const pid_t pid = Start(tool, std::move(args), cwd, scratch / "in", scratch / "out", scratch / "err");
  int status = 0;
  ::waitpid(pid, &status, 0);
  Outcome outcome;
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.out = Slurp(scratch.Path() / "out");
  outcome.err = Slurp(scratch.Path() / "err");
  return outcome;
}

// One tool of a pipeline: its name and arguments.
struct Command {
  std::string tool;
  std::vector<std::string> args;
};

// Runs `commands` in `cwd` as a shell runs "a | b | ...": each tool's
// standard output a real pipe to the next one's standard input, `input`
// written into a pipe to the first by a child of its own, the last one's
// output read from a pipe. Gives each tool's outcome; only the last has
// `out`.
inline std::vector<Outcome> RunPipeline(const std::vector<Command>& commands,
                                        const std::filesystem::path& cwd, const std::string& input) {
  TempFolder scratch;
  int feed[2];
  if (::pipe2(feed, O_CLOEXEC) != 0) return {};
  const pid_t writer = ::fork();
  if (writer == 0) {
    ::close(feed[0]);
    for (std::size_t done = 0; done < input.size();) {
      const ssize_t wrote = ::write(feed[1], input.data() + done, input.size() - done);
      if (wrote <= 0) ::_exit(1);
      done += static_cast<std::size_t>(wrote);
    }
    ::_exit(0);
  }
  ::close(feed[1]);
  int readEnd = feed[0];
  std::vector<pid_t> pids;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    int next[2];
    if (::pipe2(next, O_CLOEXEC) != 0) break;
    const std::string err = (scratch.Path() / ("err" + std::to_string(i))).string();
    std::string program = ToolPath(commands[i].tool);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (errFd < 0 || ::dup2(readEnd, 0) < 0 || ::dup2(next[1], 1) < 0 || ::dup2(errFd, 2) < 0)
        ::_exit(125);
      BecomeTool(std::move(program), commands[i].args, cwd);
    }
    pids.push_back(pid);
    ::close(readEnd);
    ::close(next[1]);
    readEnd = next[0];
  }
  std::vector<Outcome> outcomes(pids.size());
  char piece[4096];
  for (ssize_t got; (got = ::read(readEnd, piece, sizeof piece)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    if (!outcomes.empty()) outcomes.back().out.append(piece, static_cast<std::size_t>(got));
  }
  ::close(readEnd);
  for (std::size_t i = 0; i < pids.size(); ++i) {
    int status = 0;
    ::waitpid(pids[i], &status, 0);
    outcomes[i].status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcomes[i].err = Slurp(scratch.Path() / ("err" + std::to_string(i)));
  }
  ::waitpid(writer, nullptr, 0);
  return outcomes;
}

}  // namespace tool_run
