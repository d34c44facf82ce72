#pragma once
// The GPT-2 pre-tokenisation rule, by hand over UTF-8: the text is cut into
// the pieces the byte-level BPE then works on, one at a time, as the
// reference tokenizer cuts it with the regular expression
//   's|'t|'re|'ve|'m|'ll|'d| ?\p{L}+| ?\p{N}+| ?[^\s\p{L}\p{N}]+|\s+(?!\S)|\s+
// A byte that is no part of a well-formed UTF-8 character counts as one
// character of the last class ("other"): each maximal ill-formed subpart, as
// the Unicode standard's practice for U+FFFD substitution marks them out, is
// one such character, so a text that a decoder turned into U+FFFD where it
// was ill-formed is cut at the same places.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace texto::lm {

enum CharacterClass : std::uint8_t { kOther = 0, kLetter = 1, kNumber = 2, kSpace = 3 };

// The class of code point `c` (of Unicode's version in character_classes.inc).
CharacterClass ClassOf(char32_t c);

// One character of a text: where it starts, its code point (or
// kIllFormed) and its class.
struct TextUnit {
  static constexpr char32_t kIllFormed = 0xFFFFFFFF;
  std::uint32_t start = 0;
  std::uint32_t length = 0;
  char32_t code = 0;
  CharacterClass kind = kOther;
};

// The unit that starts at byte `at` of `text` (at < text.size()).
TextUnit UnitAt(std::string_view text, std::size_t at);

// The pieces of `text`, as the byte offsets where each ends (the first
// starts at 0, each next one where the one before ends).
std::vector<std::uint32_t> PieceEnds(std::string_view text);

}  // namespace texto::lm
