#pragma once
// The editor holds characters, the program works on bytes. These two
// conversions are each other's inverse for every NUL-free byte string whose
// line breaks are CR LF: valid UTF-8 becomes characters, a CR LF becomes a
// paragraph separator, and every other byte becomes the lone low surrogate
// U+DC00 + byte, which the editor keeps but no keyboard produces.

#include <QString>
#include <string>
#include <string_view>

// Bytes to the text the editor is given (its paragraphs separated by U+2029).
// A lone CR or LF becomes a paragraph separator too: the editor cannot hold
// one, and reads it back as CR LF.
QString BytesToEditorText(std::string_view bytes);

// The editor's raw text (QTextDocument::toRawText) back to bytes. Paragraph
// and line separators become CR LF.
std::string EditorTextToBytes(QStringView text);

// When the text stands for the first bytes of `bytes`, as EditorTextToBytes
// would give them, how many it stands for; otherwise npos. Builds no copy and
// stops at the first byte that differs.
std::size_t MatchEditorText(QStringView text, std::string_view bytes);

// True when the text stands for exactly `bytes`.
bool EditorTextEquals(QStringView text, std::string_view bytes);

// Whether a text of `units` UTF-16 units can stand for `size` bytes at all:
// each unit stands for one to three.
inline bool EditorTextMayMatchSize(std::size_t units, std::size_t size) {
  return size >= units && size <= 3 * units;
}
