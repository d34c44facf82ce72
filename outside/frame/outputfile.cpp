#include "outputfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Retry.h"
#include "toolio.h"

namespace toolio {

namespace {

std::string Reason(int error) { return std::strerror(error); }

// A short hidden name, so that it fits wherever the output's name fits;
// O_EXCL or link() settles a clash.
std::string TemporaryName() {
  static std::mt19937_64 random{std::random_device{}() ^ static_cast<unsigned long>(::getpid())};
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name = ".tmp-0000000000";
  for (std::size_t i = 5; i < name.size(); ++i) name[i] = kDigits[random() % 36];
  return name;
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
  CheckWhatStandsThere();
  // Found out now rather than after all the work.
  const long longest = ::fpathconf(folder_.Get(), _PC_NAME_MAX);
  if (longest > 0 && name_.size() > static_cast<std::size_t>(longest))
    throw Failure("cannot create", path_, Reason(ENAMETOOLONG));

  if (unfinished == Unfinished::Unnamed) {
    file_.Reset(base::RetryOnInterrupt([&] {
      return ::openat(folder_.Get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode & 0777);
    }));
    if (file_.Valid()) return;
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

void OutputFile::OpenNamedTemporary(mode_t mode) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string name = TemporaryName();
    SignalsBlocked blocked;
    file_.Reset(base::RetryOnInterrupt([&] {
      return ::openat(folder_.Get(), name.c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777);
    }));
    if (file_.Valid()) {
      removeOnSignal_.emplace(folder_.Get(), name);
      temporary_ = std::move(name);
      return;
    }
    if (errno != EEXIST) throw Failure("cannot create", path_, Reason(errno));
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
  if (keptMode_ && ::fchmod(file_.Get(), *keptMode_) != 0)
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
    std::string name = TemporaryName();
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
