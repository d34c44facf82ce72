#include "base/SystemFiles.h"

#include <fcntl.h>
#include <langinfo.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cwchar>

namespace base {

// Non-blocking so that a pipe standing at the name cannot stall the open;
// anything but a regular file is refused after it.
const int kOpenForReading = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
// O_NOFOLLOW: the work files have fixed names, so a link planted at one
// must not turn the save into an overwrite of whatever it points at.
const int kOpenForSaving = O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW;
const int kCreateNew = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;

ssize_t ReadSome(int fd, char* data, std::size_t size) { return ::read(fd, data, size); }
ssize_t WriteSome(int fd, const char* data, std::size_t size) { return ::write(fd, data, size); }

bool IsQuotaUsedUp(int error) { return error == EDQUOT; }

namespace {

bool IsUtf8Codeset() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
}

// True when `lead` followed by some byte forms one complete two-byte
// character in the current locale.
bool StartsTwoByteCharacter(unsigned char lead) {
  char one[1] = {static_cast<char>(lead)};
  std::mbstate_t state{};
  if (std::mbrlen(one, 1, &state) != static_cast<std::size_t>(-2)) return false;
  for (int trail = 1; trail < 256; ++trail) {
    char two[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    std::mbstate_t fresh{};
    if (std::mbrlen(two, 2, &fresh) == 2) return true;
  }
  return false;
}

}  // namespace

std::bitset<256> LeadBytesOfFileEncoding() {
  std::bitset<256> set;
  // UTF-8 sequences never hold CR or LF after their first byte, and a
  // single-byte locale has no lead bytes at all.
  if (MB_CUR_MAX == 1 || IsUtf8Codeset()) return set;
  for (int b = 1; b < 256; ++b) {
    if (StartsTwoByteCharacter(static_cast<unsigned char>(b))) set.set(static_cast<std::size_t>(b));
  }
  return set;
}

}  // namespace base
