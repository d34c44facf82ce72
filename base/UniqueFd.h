#pragma once
// The one owner of a file descriptor used across the project: the program,
// the runner and the outside tools. Move-only; the destructor closes.

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace base {

class UniqueFd {
public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }

  // Hands the descriptor over; this owner no longer closes it.
  int Release() { return std::exchange(fd_, -1); }

  // Closes what is held (its result is lost) and takes `fd`.
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

  // Closes now and says whether the close succeeded: close() is where some
  // file systems report a write that failed late (NFS, a full quota). On
  // failure errno holds the reason. Closing an empty owner succeeds.
  bool Close() {
    if (fd_ < 0) return true;
    // Linux frees the descriptor even when close() fails, so it is never retried.
    return ::close(std::exchange(fd_, -1)) == 0;
  }

private:
  int fd_ = -1;
};

}  // namespace base
