#pragma once
// Names Windows reads as something other than a plain file in the current
// folder. Texts travel between systems, so the rules hold on every system:
// a begin line that would name a device or a path on Windows is refused on
// Linux too, and uuencode.com refuses to write one.

#include <optional>
#include <string>
#include <string_view>

namespace uu {

// Why Windows would not take `name` as a plain file in the current folder,
// or nullptr. Refused: a "\" (a path, UNC and "\\?\" ones included), a ":"
// (a drive letter or a stream of another file), the other characters no
// Windows name may hold ("<", ">", "|", "*", "?" and '"'; the message names
// the first one found), a dot or a space at the end
// (Windows drops them, so the name would reach another file), and the
// reserved device names CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9 (with a
// superscript 1, 2 or 3 too, in UTF-8 or as a Latin-1 byte), CONIN$ and
// CONOUT$, in any case, with any extension, spaces before the extension
// included ("nul .txt").
const char* WhyNotWindowsName(std::string_view name);

// On Windows, where a name finds a file whatever its case (and by its short
// 8.3 name too): the name of an existing file in the current folder that
// `name` reaches though written differently, which writing `name` would
// replace. Elsewhere, and where no such file stands, nothing.
std::optional<std::string> OtherFileReachedBy(std::string_view name);

}  // namespace uu
