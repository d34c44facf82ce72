#pragma once
// A tool's input and output as a file or a standard stream. An empty name
// stands for standard input or standard output: a tool's command line maps
// "-", or a name left out, to it, as filters do. A file output still appears
// whole or not at all (outputfile.h); standard output is written as the
// data comes, since a pipe cannot take back what it was given, so a
// failure part way ends it early and the exit status says so.

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>

#include "base/UniqueFd.h"
#include "outputfile.h"
#include "toolio.h"

namespace toolio {

// What messages call `path` as an input.
inline std::string InputName(const std::string& path) {
  return path.empty() ? "standard input" : path;
}

struct Input {
  base::UniqueFd owned;
  int fd = STDIN_FILENO;
};

// The file at `path` open for reading, or standard input for "". Throws Failure as
// OpenToRead does.
inline Input OpenInput(const std::string& path) {
  Input in;
  if (!path.empty()) {
    in.owned = OpenToRead(path);
    in.fd = in.owned.Get();
  }
  return in;
}

class Output {
public:
  // The file at `path`, opened as OutputFile opens it, or standard output
  // for "".
  Output(const std::string& path, Existing existing, mode_t mode = 0666) {
    if (!path.empty()) file_.emplace(path, existing, mode);
  }

  // See OutputFile::NeverExecutable; standard output has no bits to take.
  void NeverExecutable() {
    if (file_) file_->NeverExecutable();
  }

  void Write(std::string_view data) {
    if (data.empty()) return;
    if (file_) file_->Write(data);
    else WriteAll(STDOUT_FILENO, data, "standard output");
  }

  // A file takes its name; standard output has had everything already.
  void Publish() {
    if (file_) file_->Publish();
  }

private:
  std::optional<OutputFile> file_;
};

}  // namespace toolio
