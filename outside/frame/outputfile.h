#pragma once
// An output file written in pieces that appears at its path whole or not at
// all, even if the process is killed: the pieces go into an unnamed file in
// the output's folder, which takes its name only once it is complete and on
// disk.
//
// Replacing a file needs a second name for a moment: Linux cannot link an
// unnamed file over an existing name, only rename a named one over it. That
// name is ".vxtmp-" + a hash of the output's name + "-" + random digits (see
// UnfinishedNamePrefix). A process killed outright (SIGKILL, a power cut)
// while the name stands leaves the file under it; the next OutputFile for
// the same output removes such leftovers. A leftover is only removed when
// everything proves it one: the exact pattern for this output's name, a
// regular file with no other link, owned by the user running the tool, and
// not locked, since the file's writer holds a lock on it for as long as it
// lives (flock, released by the kernel when the writer dies).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "base/UniqueFd.h"
#include "removeonsignal.h"
#include "toolio.h"

namespace toolio {

// The start of the hidden names an unfinished file for `outputName` (the
// output's last part) takes: ".vxtmp-" and 16 hex digits of a hash of the
// name, then "-"; 10 random digits and lower-case letters follow. Short, so
// it fits wherever the output's name fits.
std::string UnfinishedNamePrefix(std::string_view outputName);
inline constexpr std::size_t kUnfinishedRandomLength = 10;

// How the unfinished file is kept. Tests ask for a named temporary to check
// the path taken on file systems without unnamed files.
enum class Unfinished { Unnamed, NamedTemporary };

// Opens the file to write. A new file gets `mode` less the umask; a file it
// replaces keeps its permission bits. Never follows a symbolic link at
// `path`. Every failure throws Failure naming `path` (never a temporary):
// "output file exists" under Existing::Refuse, "will not replace" for
// something that is not a regular file, "cannot create" otherwise. Those
// checks run here already, so a tool fails before doing its work, and again
// when the file takes its name. Leftovers of earlier runs for the same output
// that were killed outright are removed first (see above).
class OutputFile {
public:
  OutputFile(std::string path, Existing existing, mode_t mode = 0666,
             Unfinished unfinished = Unfinished::Unnamed);
  // Unless published, nothing is left behind.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // A file this one replaces keeps its permission bits without its execute
  // bits: for content that came from elsewhere and must not run.
  void NeverExecutable() { neverExecutable_ = true; }

  // Appends `data`. Throws Failure("cannot write", path, reason).
  void Write(std::string_view data);

  // Flushes the file to disk and gives it its name.
  void Publish();

  const std::string& path() const { return path_; }

private:
  void RemoveLeftovers();
  void RemoveIfLeftover(const std::string& name);
  void CheckWhatStandsThere();
  bool LockedUnder(const std::string& name);
  void OpenNamedTemporary(mode_t mode);
  int LinkUnnamedTo(const std::string& name);
  void PublishUnnamed();
  void PublishNamedTemporary();

  std::string path_;  // as given: what messages name
  std::string name_;  // its last part, within folder_
  std::string unfinishedPrefix_;  // UnfinishedNamePrefix(name_)
  Existing existing_;
  base::UniqueFd folder_;
  base::UniqueFd file_;
  std::optional<mode_t> keptMode_;  // the permission bits of the file replaced
  bool neverExecutable_ = false;
  std::string temporary_;           // the named temporary, if there is one
  std::optional<RemoveOnSignal> removeOnSignal_;
  off_t written_ = 0;      // bytes written so far
  off_t flushedFrom_ = 0;  // where the disk was last asked to start writing
};

}  // namespace toolio
