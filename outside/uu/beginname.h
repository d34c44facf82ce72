#pragma once
// The name on a begin line: the one part of a uuencoded file that becomes a
// file name, so it is checked before anything is written under it.

#include <string>
#include <string_view>

namespace uu {

// How the user reads the bytes of a name: as UTF-8, or as a character each
// (Latin-1 and the like).
enum class NameEncoding { Utf8, Bytes };

// The user's: Utf8 where the locale (LC_ALL, LC_CTYPE, LANG) is UTF-8, also
// when that locale is not installed. The process's own locale is left as it
// was.
NameEncoding UsersNameEncoding();

// Why `name` is not a plain file name for the current folder, or nullptr.
// Refused: empty, ".", "..", a "/", control characters (C0, DEL and C1),
// and characters that are invisible or look like others, which can make a
// name look like another one: bidirectional controls and the other format
// characters (zero-width ones, the byte-order mark, soft hyphen, ...), line
// and paragraph separators, and spaces other than the plain space. UTF-8
// sequences are read as such whatever the encoding; under Utf8 a name that
// is not valid UTF-8 is refused, under Bytes a stray byte reads as ISO
// 8859 reads it (0x80-0x9F controls, 0xA0 a no-break space, 0xAD a soft
// hyphen; the letters are accepted).
const char* WhyNotPlainName(std::string_view name, NameEncoding encoding);

// `name` in double quotes, safe to print: what WhyNotPlainName refuses in a
// name, stray bytes, quotes and backslashes as \xNN, and shortened like
// every name in a message.
std::string Printable(std::string_view name);

}  // namespace uu
