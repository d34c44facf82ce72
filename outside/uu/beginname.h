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
// A name holds printable ASCII other than "/" (not ".", "..", nor a space at
// either end) and, beyond ASCII, only what Unicode's identifier rules allow:
// letters, combining marks and decimal digits of the scripts in modern use
// (make_name_characters.py has the rule; no compatibility forms, nothing
// default-ignorable, no overlay marks). And as a whole, for a name that
// could pass for another: each mark on a letter (at most four, not the same
// twice running), in Unicode's composed form NFC, the letters of one script
// (or of Japanese, Korean or Chinese writing, Latin letters among them), and
// the digits of one number system. Refused characters get the most telling
// reason (control, bidirectional control, format character, line separator,
// space other than the plain one, invisible). UTF-8 sequences are read as
// such whatever the encoding; under Utf8 a name that is not valid UTF-8 is
// refused, under Bytes a stray byte reads as ISO 8859-1 reads it and is held
// to the same rule (the Latin-1 letters are accepted; 0x80-0x9F are
// controls, 0xA0 a no-break space, 0xAD a soft hyphen, the signs refused).
const char* WhyNotPlainName(std::string_view name, NameEncoding encoding);

// `name` in double quotes, safe to print: every byte beyond printable ASCII,
// quotes and backslashes as \xNN, so that what made a name pass for another
// shows, and shortened like every name in a message.
std::string Printable(std::string_view name);

}  // namespace uu
