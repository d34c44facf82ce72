#include "outputfile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/Retry.h"
#include "toolio.h"
#include "unfinishedname.h"

namespace toolio {

namespace {

std::string Reason(int error) { return std::strerror(error); }

std::string TemporaryName(const std::string& prefix) {
  return RandomUnfinishedName(prefix, static_cast<unsigned long>(::getpid()));
}

bool IsTemporaryName(std::string_view name, std::string_view prefix) { return IsUnfinishedName(name, prefix); }

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

constexpr int kAttempts = 100;

}  // namespace

OutputFile::OutputFile(std::string path, Existing existing, mode_t mode, Unfinished unfinished)
    : path_(std::move(path)), existing_(existing) {
  const std::size_t slash = path_.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
  name_ = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  if (name_.empty()) throw Failure("cannot create", path_, Reason(EISDIR));

  folder_.Reset(base::RetryOnInterrupt(
      [&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!folder_.Valid()) throw Failure("cannot create", path_, Reason(errno));
  unfinishedPrefix_ = UnfinishedNamePrefix(name_);
  RemoveLeftovers();
  CheckWhatStandsThere();
  // Found out now rather than after all the work.
  const long longest = ::fpathconf(folder_.Get(), _PC_NAME_MAX);
  if (longest > 0 && name_.size() > static_cast<std::size_t>(longest))
    throw Failure("cannot create", path_, Reason(ENAMETOOLONG));

  if (unfinished == Unfinished::Unnamed) {
    file_.Reset(base::RetryOnInterrupt([&] {
      return ::openat(folder_.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode & 0777);
    }));
    if (file_.Valid()) {
      // Held from the start, so that the file is never taken for a leftover
      // once it has a name.
      ::flock(file_.Get(), LOCK_EX | LOCK_NB);
      return;
    }
    // File systems (and kernels) without unnamed files say so in these ways.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
      throw Failure("cannot create", path_, Reason(errno));
  }
  OpenNamedTemporary(mode);
}

OutputFile::~OutputFile() {
  if (!temporary_.empty()) ::unlinkat(folder_.Get(), temporary_.c_str(), 0);
  removeOnSignal_.reset();
}

// Best effort: a folder that cannot be listed, or a file that cannot be
// proven a leftover, is left as it is.
void OutputFile::RemoveLeftovers() {
  base::UniqueFd listing(base::RetryOnInterrupt(
      [&] { return ::openat(folder_.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!listing.Valid()) return;
  DIR* folder = ::fdopendir(listing.Get());
  if (folder == nullptr) return;
  listing.Release();
  std::vector<std::string> found;
  while (const dirent* entry = ::readdir(folder))
    if (IsTemporaryName(entry->d_name, unfinishedPrefix_)) found.emplace_back(entry->d_name);
  ::closedir(folder);
  for (const std::string& name : found) RemoveIfLeftover(name);
}

void OutputFile::RemoveIfLeftover(const std::string& name) {
  const int folder = folder_.Get();
  struct stat named {};
  if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return;
  // Not a file another name or another user still has a claim on.
  if (!S_ISREG(named.st_mode) || named.st_nlink != 1 || named.st_uid != ::geteuid()) return;
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  base::UniqueFd file(base::RetryOnInterrupt([&] { return ::openat(folder, name.c_str(), O_RDONLY | flags); }));
  // A file replacing a write-only one is write-only itself.
  if (!file.Valid() && errno == EACCES)
    file.Reset(base::RetryOnInterrupt([&] { return ::openat(folder, name.c_str(), O_WRONLY | flags); }));
  if (!file.Valid()) return;
  // Its writer, while alive, holds the lock until the name is gone.
  if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) return;
  struct stat held {};
  if (::fstat(file.Get(), &held) != 0 || !SameFile(held, named)) return;
  // Still the file locked: the name was not renamed away and taken again
  // while it was being opened.
  if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(held, named)) return;
  ::unlinkat(folder, name.c_str(), 0);
}

void OutputFile::CheckWhatStandsThere() {
  struct stat info {};
  if (::fstatat(folder_.Get(), name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) throw Failure("cannot create", path_, Reason(errno));
    keptMode_.reset();
    return;
  }
  if (existing_ == Existing::Refuse)
    throw Failure("output file exists", path_, "give -o to replace it");
  // rename() replaces a symbolic link itself, never its target, so a link
  // slipped in after this check still cannot redirect the write.
  if (!S_ISREG(info.st_mode)) throw Failure("will not replace", path_, "not a regular file");
  // The read, write and execute bits only: new content does not inherit
  // set-id rights.
  keptMode_ = info.st_mode & 0777;
}

// True once the open file is locked and still the one at `name`: another
// run may have taken it for a leftover in the moment between its creation
// and the lock.
bool OutputFile::LockedUnder(const std::string& name) {
  if (base::RetryOnInterrupt([&] { return ::flock(file_.Get(), LOCK_EX); }) != 0) return true;
  struct stat held {}, named {};
  return ::fstat(file_.Get(), &held) == 0 &&
         ::fstatat(folder_.Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named);
}

void OutputFile::OpenNamedTemporary(mode_t mode) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string name = TemporaryName(unfinishedPrefix_);
    {
      SignalsBlocked blocked;
      file_.Reset(base::RetryOnInterrupt([&] {
        return ::openat(folder_.Get(), name.c_str(),
                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777);
      }));
      if (!file_.Valid()) {
        if (errno != EEXIST) throw Failure("cannot create", path_, Reason(errno));
        continue;
      }
      removeOnSignal_.emplace(folder_.Get(), name);
      temporary_ = name;
    }
    if (LockedUnder(name)) return;
    SignalsBlocked blocked;
    removeOnSignal_.reset();
    temporary_.clear();
    file_.Close();
  }
  throw Failure("cannot create", path_, "no free temporary name");
}

void OutputFile::Write(std::string_view data) {
  WriteAll(file_.Get(), data, path_);
  written_ += static_cast<off_t>(data.size());
  // Start the disk on what is written so far, so that the sync before the
  // file takes its name waits for the last stretch only, not for all of it.
  constexpr off_t kStretch = 8 << 20;
  if (written_ - flushedFrom_ >= kStretch) {
    ::sync_file_range(file_.Get(), flushedFrom_, written_ - flushedFrom_, SYNC_FILE_RANGE_WRITE);
    flushedFrom_ = written_;
  }
}

void OutputFile::Publish() {
  CheckWhatStandsThere();
  if (keptMode_ && ::fchmod(file_.Get(), *keptMode_ & (neverExecutable_ ? 0666 : 0777)) != 0)
    throw Failure("cannot replace", path_, Reason(errno));
  // On disk before it has a name: after a crash the name stands for the whole
  // content or for what was there before.
  if (base::RetryOnInterrupt([&] { return ::fsync(file_.Get()); }) != 0)
    throw Failure("cannot write", path_, Reason(errno));
  if (temporary_.empty()) PublishUnnamed();
  else PublishNamedTemporary();
  // The new name on disk too. The content is safe already, so a folder that
  // cannot be synced is no reason to fail.
  ::fsync(folder_.Get());
  file_.Close();
}

// Returns 0 or an errno value.
int OutputFile::LinkUnnamedTo(const std::string& name) {
  // Through /proc any user may link an unnamed file; the direct way needs a
  // capability, so it only stands in where /proc is missing.
  const std::string self = "/proc/self/fd/" + std::to_string(file_.Get());
  if (::linkat(AT_FDCWD, self.c_str(), folder_.Get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0)
    return 0;
  if (errno != ENOENT) return errno;
  if (::linkat(file_.Get(), "", folder_.Get(), name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  return errno;
}

void OutputFile::PublishUnnamed() {
  int error = LinkUnnamedTo(name_);
  if (error == 0) return;
  if (error == EEXIST && existing_ == Existing::Refuse)
    throw Failure("output file exists", path_, "give -o to replace it");
  if (error != EEXIST) throw Failure("cannot create", path_, Reason(error));

  // Replacing: link() never replaces, so the file takes a temporary name for
  // the moment of the rename, removed on a signal.
  for (int attempt = 0; attempt < kAttempts && temporary_.empty(); ++attempt) {
    std::string name = TemporaryName(unfinishedPrefix_);
    SignalsBlocked blocked;
    error = LinkUnnamedTo(name);
    if (error == 0) {
      removeOnSignal_.emplace(folder_.Get(), name);
      temporary_ = std::move(name);
    } else if (error != EEXIST) {
      throw Failure("cannot replace", path_, Reason(error));
    }
  }
  if (temporary_.empty()) throw Failure("cannot replace", path_, "no free temporary name");
  PublishNamedTemporary();
}

void OutputFile::PublishNamedTemporary() {
  const int folder = folder_.Get();
  if (existing_ == Existing::Replace) {
    if (::renameat(folder, temporary_.c_str(), folder, name_.c_str()) != 0)
      throw Failure("cannot replace", path_, Reason(errno));
  } else if (::renameat2(folder, temporary_.c_str(), folder, name_.c_str(), RENAME_NOREPLACE) != 0) {
    int error = errno;
    // File systems without the flag: link() refuses an existing name just as
    // atomically.
    if (error == EINVAL || error == ENOSYS)
      error = ::linkat(folder, temporary_.c_str(), folder, name_.c_str(), 0) == 0 ? 0 : errno;
    if (error == EEXIST) throw Failure("output file exists", path_, "give -o to replace it");
    if (error != 0) throw Failure("cannot create", path_, Reason(error));
    ::unlinkat(folder, temporary_.c_str(), 0);
  }
  removeOnSignal_.reset();
  temporary_.clear();
}

}  // namespace toolio
