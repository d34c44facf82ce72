#pragma once
// The name on a begin line: the one part of a uuencoded file that becomes a
// file name, so it is checked before anything is written under it.

#include <string>
#include <string_view>

namespace uu {

// Why `name` is not a plain file name for the current folder, or nullptr.
// Refused: empty, ".", "..", a "/", control characters (C0, DEL and C1, the
// last whether written in UTF-8 or as a stray byte), and the bidirectional
// controls, which can make a name look like another one.
const char* WhyNotPlainName(std::string_view name);

// `name` in double quotes, safe to print: control characters, bidirectional
// controls, stray bytes, quotes and backslashes as \xNN, and shortened like
// every name in a message.
std::string Printable(std::string_view name);

}  // namespace uu
