#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "base/SystemFiles.h"

namespace base {

// Files are opened in binary mode (no line-break translation) and never
// inherited by a tool.
const int kOpenForReading = O_RDONLY | O_BINARY | O_NOINHERIT;
const int kOpenForSaving = O_RDWR | O_CREAT | O_TRUNC | O_BINARY | O_NOINHERIT;
const int kCreateNew = O_WRONLY | O_CREAT | O_EXCL | O_BINARY | O_NOINHERIT;

namespace {
// A read or write takes at most 1 GiB at a time.
constexpr std::size_t kLargestTransfer = std::size_t{1} << 30;
}  // namespace

ssize_t ReadSome(int fd, char* data, std::size_t size) {
  return ::read(fd, data, static_cast<unsigned>(std::min(size, kLargestTransfer)));
}
ssize_t WriteSome(int fd, const char* data, std::size_t size) {
  return ::write(fd, data, static_cast<unsigned>(std::min(size, kLargestTransfer)));
}

bool IsQuotaUsedUp(int /*error*/) { return false; }

// The editor's UTF-16 goes out as UTF-8 whatever the system's code page.
std::bitset<256> LeadBytesOfFileEncoding() { return {}; }

}  // namespace base
