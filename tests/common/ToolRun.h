#pragma once
// Runs one of our outside tools as a child process, the way the program
// does: no shell, every argument as it stands (">" included), in a given
// working folder. Standard output and error go to files in a scratch folder
// of their own, so large outputs cannot block the child and nothing appears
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

inline Outcome Run(const std::string& tool, std::vector<std::string> args,
                   const std::filesystem::path& cwd, const std::string& input = "") {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/vextrel-tool-io-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    ADD_FAILURE() << "no scratch folder for " << tool;
    return {};
  }
  const fs::path scratch = pattern;
  std::ofstream(scratch / "in", std::ios::binary) << input;
  std::string program = ToolPath(tool);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open((scratch / "in").c_str(), O_RDONLY);
    const int out = ::open((scratch / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open((scratch / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
      ::_exit(125);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv{program.data()};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  Outcome outcome;
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.out = Slurp(scratch / "out");
  outcome.err = Slurp(scratch / "err");
  fs::remove_all(scratch);
  return outcome;
}

}  // namespace tool_run
