#include "runner/SecretPipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/Retry.h"

namespace runner {
namespace {

// A descriptor at 0, 1 or 2 (ours closed) would be taken for the child's
// standard ones; moved above them.
base::UniqueFd AboveStandard(int fd) {
  if (fd < 0 || fd > 2) return base::UniqueFd(fd);
  base::UniqueFd low(fd);
  return base::UniqueFd(fcntl(fd, F_DUPFD_CLOEXEC, 3));
}

}  // namespace

std::optional<SecretPipe> SecretPipe::Holding(std::string_view secret, int& error) {
  if (secret.size() > kMaxBytes) {
    error = EMSGSIZE;
    return std::nullopt;
  }
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    error = errno;
    return std::nullopt;
  }
  base::UniqueFd readEnd = AboveStandard(ends[0]);
  base::UniqueFd writeEnd = AboveStandard(ends[1]);
  // Non-blocking on our side only: a secret the pipe cannot take whole is
  // refused rather than waited on, since nobody reads it yet.
  if (!readEnd.Valid() || !writeEnd.Valid() ||
      fcntl(writeEnd.Get(), F_SETFL, fcntl(writeEnd.Get(), F_GETFL) | O_NONBLOCK) != 0) {
    error = errno;
    return std::nullopt;
  }
  while (!secret.empty()) {
    const ssize_t wrote =
        base::RetryOnInterrupt([&] { return write(writeEnd.Get(), secret.data(), secret.size()); });
    if (wrote <= 0) {
      error = wrote < 0 && errno != EAGAIN ? errno : EMSGSIZE;
      return std::nullopt;
    }
    secret.remove_prefix(static_cast<std::size_t>(wrote));
  }
  if (!writeEnd.Close()) {
    error = errno;
    return std::nullopt;
  }
  return SecretPipe(std::move(readEnd));
}

}  // namespace runner
