#pragma once
// How a file of the program is opened, read and written on the system it is
// built for (SystemFiles.cpp over POSIX, SystemFiles_windows.cpp over the C
// runtime of Windows): the rest of the program writes no flag of one system.

#include <sys/types.h>

#include <bitset>
#include <cstddef>

namespace base {

// open() flags: reading a file, saving one (created or emptied), and
// creating one that must not stand yet. None is inherited by a tool, none
// translates line breaks, and none follows a link planted at the name.
extern const int kOpenForReading;
extern const int kOpenForSaving;
extern const int kCreateNew;

// One read() or write() of at most `size` bytes, as much as the system takes
// at a time.
ssize_t ReadSome(int fd, char* data, std::size_t size);
ssize_t WriteSome(int fd, const char* data, std::size_t size);

// Whether `error` (an errno value) says the disk quota is used up; a system
// without quotas never says so.
bool IsQuotaUsedUp(int error);

// The bytes that lead a two-byte character in the encoding the program's
// files are written in: none for UTF-8 and single-byte locales, and none on
// Windows, whose program writes UTF-8 whatever the code page.
std::bitset<256> LeadBytesOfFileEncoding();

}  // namespace base
