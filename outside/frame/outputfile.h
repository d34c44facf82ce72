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
//
// On Windows (outputfile_windows.cpp) the unfinished file is a hidden one
// under that name from the start, opened for no one else to share, which is
// the writer's lock there; the system deletes it when its writer dies,
// however it dies, and it takes its name by MoveFileExW with write-through
// once flushed.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "base/UniqueFd.h"
#include "removeonsignal.h"
#include "toolio.h"
#include "unfinishedname.h"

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
#if defined(_WIN32)
  void RemoveLeftovers();
  void RemoveIfLeftover(const std::wstring& name);
  void CheckWhatStandsThere();
  void OpenUnfinished();
  void SetDeleteOnClose(bool deleteOnClose);

  std::string path_;       // as given: what messages name
  std::wstring folder_;    // up to and with its last separator; empty for the current folder
  std::wstring name_;      // its last part
  std::string unfinishedPrefix_;  // UnfinishedNamePrefix(name_ in UTF-8)
  Existing existing_;
  void* file_ = nullptr;   // the unfinished file's handle, while open
  std::wstring temporary_;  // the unfinished file's name, within folder_
  std::optional<RemoveOnSignal> removeOnSignal_;
  bool neverExecutable_ = false;  // Windows files carry no execute bits to take away
#else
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
#endif
};

}  // namespace toolio
