/*
 * Makes disguised text by running two external programs one after the other in a private scratch
 * folder. Disguise writes the payload to a work file, calls Run for each tool and reads back what
 * the second one left. The tools pass data on through fixed file names in that folder, so calls on
 * one object must not overlap. Run blocks until its child has ended, and a failed step ends the
 * call with an exception.
 */
#include "ToolChain.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "base/Retry.h"

extern char** environ;

namespace detectors {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The flush brings out a failed write here; left to the destructor, the error would be lost.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

// posix_spawn's file actions, freed however the spawn ends.
class SpawnActions {
public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  // A copy would destroy the same file actions twice.
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* Get() { return &actions_; }

private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

ToolChain::ToolChain(fs::path tools, std::vector<std::string> textoArguments)
    : tools_(std::move(tools)), textoArguments_(std::move(textoArguments)) {
  const char* base = std::getenv("TMPDIR");
  // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable string. An
  // unset or empty TMPDIR falls back to /tmp.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/vextrel-detectors-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder under " + pattern);
  folder_ = pattern;
}

ToolChain::~ToolChain() {
  // With an error code remove_all does not throw on a file system error; an exception leaving the
  // destructor would end the program.
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

std::string ToolChain::Disguise(const std::string& payload) {
  // The same work-file names as the program's, so the uuencoded begin line,
  // and with it the start of every disguised text, is the one users send.
  WriteFile(folder_ / "Z.txt", payload);
  Run("uuencode.com", {"-o", "Z.txt"});
  std::vector<std::string> texto = textoArguments_;
  // No shell is involved, so the '>' reaches texto.exe inside a single argument.
  texto.push_back("Z.UUE>Z1.txt");
  Run("texto.exe", texto);
  std::string text = ReadFile(folder_ / "Z1.txt");
  for (const char* name : {"Z.txt", "Z.UUE", "Z1.txt"}) fs::remove(folder_ / name);
  return text;
}

void ToolChain::Run(const std::string& tool, const std::vector<std::string>& arguments) {
  std::string program = (tools_ / tool).string();
  const std::string errors = (folder_ / "tool-errors.txt").string();
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // The pointers are taken only once `words` is complete, since a later insertion could move the
  // strings they point into.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  SpawnActions actions;
  // The child enters the scratch folder first, so the bare work-file names resolve there without
  // changing this process's own folder.
  if (posix_spawn_file_actions_addchdir_np(actions.Get(), folder_.c_str()) != 0 ||
      posix_spawn_file_actions_addopen(actions.Get(), 1, "/dev/null", O_WRONLY, 0) != 0 ||
      posix_spawn_file_actions_addopen(actions.Get(), 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600) != 0)
    throw std::runtime_error("cannot set up the start of " + tool);
  pid_t pid = -1;
  // posix_spawn returns the error number itself, so the message is built from that and not from
  // errno.
  if (const int failed = posix_spawn(&pid, program.c_str(), actions.Get(), nullptr, argv.data(), environ))
    throw std::runtime_error("cannot start " + program + ": " + std::strerror(failed));
  int status = 0;
  if (base::RetryOnInterrupt([&] { return waitpid(pid, &status, 0); }) < 0)
    throw std::runtime_error("lost track of " + tool);
  // A tool ended by a signal has no exit status and counts as failed too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string said = ReadFile(errors);
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    throw std::runtime_error(tool + " failed: " + (said.empty() ? "no error line" : said));
  }
}

}  // namespace detectors
