#pragma once
// The editor holds UTF-16, the program works on bytes. These two conversions
// are each other's inverse for every NUL-free byte string whose line breaks
// are CR LF: valid UTF-8 becomes characters, CR LF stays CR LF, and every
// other byte becomes the lone low surrogate U+DC00 + byte, which the editor
// keeps but no keyboard produces. The same rules as the Linux editor's, so a
// text gives the same bytes on both systems.

#include <string>
#include <string_view>

// Bytes to the editor's text. A lone CR or LF becomes CR LF: the editor
// shows no other line break.
std::wstring BytesToEditorText(std::string_view bytes);

// The editor's text back to bytes. A lone CR or LF becomes CR LF; a lone
// surrogate that stands for no byte becomes U+FFFD.
std::string EditorTextToBytes(std::wstring_view text);

// Plain UTF-8 to UTF-16 and back, for names and messages (invalid sequences
// become U+FFFD).
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);
