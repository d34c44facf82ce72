#pragma once
// Runs one of our outside tools as a child process, the way the program
// does: no shell, every argument as it stands (">" included), in a given
// working folder. Standard output and error go to files in a scratch folder
// of their own (a fresh temporary folder), so large outputs cannot block the child and nothing appears
// beside the files under test.

#include <gtest/gtest.h>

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

}  // namespace tool_run
