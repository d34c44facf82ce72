#include "toolio.h"

#include "bigbuffer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace toolio {

namespace {

std::string SystemReason(int error) { return std::strerror(error); }

// Closes on every path out; a failed close is only reported by Close().
class Fd {
public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // close() can report a write that failed late (NFS, full disk quota).
  int Close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd);
  }

private:
  int fd_;
};

// A hidden name beside the output, unlikely to be taken; O_EXCL settles it.
std::string TempCandidate(const std::string& path) {
  static std::mt19937_64 random{std::random_device{}() ^ static_cast<unsigned long>(::getpid())};
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix(8, '0');
  for (char& c : suffix) c = kDigits[random() % 36];
  std::size_t slash = path.rfind('/');
  std::size_t baseStart = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, baseStart) + "." + path.substr(baseStart) + "." + suffix + ".tmp";
}

// Renames `from` to `to` unless something stands at `to`, atomically.
// Returns 0 or an errno value.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without the flag: link() refuses an existing name just as
  // atomically.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

}  // namespace

namespace {

std::string JoinParts(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    if (!text.empty()) text += ": ";
    text += part;
  }
  return text;
}

}  // namespace

Failure::Failure(std::string action, std::string file, std::string reason)
    : std::runtime_error(JoinParts({action, file, reason})),
      action_(std::move(action)),
      file_(std::move(file)),
      reason_(std::move(reason)) {}

void PrintError(std::string_view tool, std::string_view action, std::string_view file,
                std::string_view reason) {
  std::string line = JoinParts({tool, action, file, reason}) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void PrintError(std::string_view tool, const Failure& failure) {
  PrintError(tool, failure.action(), failure.file(), failure.reason());
}

std::string ReadAll(int fd, const std::string& name) {
  std::string data;
  struct stat info {};
  std::size_t capacity = 1 << 16;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    capacity = static_cast<std::size_t>(info.st_size) + 1;  // +1 sees the end in the same call
  std::size_t used = 0;
  ResizeLargeBuffer(data, capacity);
  for (;;) {
    if (used == data.size()) ResizeLargeBuffer(data, data.size() * 2);
    ssize_t got = ::read(fd, data.data() + used, data.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw Failure("cannot read", name, SystemReason(errno));
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  data.resize(used);
  return data;
}

std::string ReadWholeFile(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw Failure("cannot read", path, SystemReason(errno));
  std::string data = ReadAll(fd.get(), path);
  fd.Close();  // read-only: nothing a close could lose
  return data;
}

void WriteAll(int fd, std::string_view data, const std::string& name) {
  while (!data.empty()) {
    ssize_t put = ::write(fd, data.data(), data.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      throw Failure("cannot write", name, SystemReason(errno));
    }
    data.remove_prefix(static_cast<std::size_t>(put));
  }
}

void WriteFileAtomically(const std::string& path, std::string_view data, Existing existing,
                         mode_t mode) {
  if (existing == Existing::Replace) {
    // rename() replaces a symbolic link itself, never its target, so a link
    // slipped in after this check still cannot redirect the write.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
      throw Failure("will not replace", path, "not a regular file");
  }

  std::string temp;
  int raw = -1;
  for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
    temp = TempCandidate(path);
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777);
    if (raw < 0 && errno != EEXIST) throw Failure("cannot create", temp, SystemReason(errno));
  }
  if (raw < 0) throw Failure("cannot create", temp, "no free temporary name");
  Fd fd(raw);

  try {
    WriteAll(fd.get(), data, path);
    if (fd.Close() != 0) throw Failure("cannot write", path, SystemReason(errno));
    if (existing == Existing::Refuse) {
      int error = RenameNoReplace(temp, path);
      if (error == EEXIST) throw Failure("output file exists", path, "give -o to replace it");
      if (error != 0) throw Failure("cannot create", path, SystemReason(error));
    } else if (::rename(temp.c_str(), path.c_str()) != 0) {
      throw Failure("cannot replace", path, SystemReason(errno));
    }
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
}

}  // namespace toolio
