#pragma once
// An output file written in pieces that appears at its path whole or not at
// all, even if the process is killed: the pieces go into an unnamed file in
// the output's folder, which takes its name only once it is complete and on
// disk.

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "base/UniqueFd.h"
#include "removeonsignal.h"
#include "toolio.h"

namespace toolio {

// How the unfinished file is kept. Tests ask for a named temporary to check
// the path taken on file systems without unnamed files.
enum class Unfinished { Unnamed, NamedTemporary };

// Opens the file to write. A new file gets `mode` less the umask; a file it
// replaces keeps its permission bits. Never follows a symbolic link at
// `path`. Every failure throws Failure naming `path` (never a temporary):
// "output file exists" under Existing::Refuse, "will not replace" for
// something that is not a regular file, "cannot create" otherwise. Those
// checks run here already, so a tool fails before doing its work, and again
// when the file takes its name.
class OutputFile {
public:
  OutputFile(std::string path, Existing existing, mode_t mode = 0666,
             Unfinished unfinished = Unfinished::Unnamed);
  // Unless published, nothing is left behind.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Appends `data`. Throws Failure("cannot write", path, reason).
  void Write(std::string_view data);

  // Flushes the file to disk and gives it its name.
  void Publish();

  const std::string& path() const { return path_; }

private:
  void CheckWhatStandsThere();
  void OpenNamedTemporary(mode_t mode);
  int LinkUnnamedTo(const std::string& name);
  void PublishUnnamed();
  void PublishNamedTemporary();

  std::string path_;  // as given: what messages name
  std::string name_;  // its last part, within folder_
  Existing existing_;
  base::UniqueFd folder_;
  base::UniqueFd file_;
  std::optional<mode_t> keptMode_;  // the permission bits of the file replaced
  std::string temporary_;           // the named temporary, if there is one
  std::optional<RemoveOnSignal> removeOnSignal_;
  off_t written_ = 0;      // bytes written so far
  off_t flushedFrom_ = 0;  // where the disk was last asked to start writing
};

}  // namespace toolio
