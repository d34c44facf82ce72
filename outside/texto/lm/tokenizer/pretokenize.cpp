#include "pretokenize.h"

#include <algorithm>

namespace texto::lm {

namespace {

struct ClassRange {
  char32_t first;
  char32_t last;
  CharacterClass kind;
};

#include "character_classes.inc"

// The bytes that may follow a lead byte in its second place; the third and
// fourth are always 0x80..0xBF (Unicode's table of well-formed sequences).
struct Lead {
  std::uint8_t length;
  std::uint8_t low;
  std::uint8_t high;
};

Lead LeadOf(std::uint8_t b) {
  if (b < 0x80) return {1, 0, 0};
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

CharacterClass ClassOf(char32_t c) {
  if (c < 0x80) {
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return kSpace;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return kLetter;
    if (c >= '0' && c <= '9') return kNumber;
    return kOther;
  }
  const auto* end = std::end(kClassRanges);
  const auto* it = std::upper_bound(std::begin(kClassRanges), end, c,
                                    [](char32_t v, const ClassRange& r) { return v < r.first; });
  if (it == std::begin(kClassRanges)) return kOther;
  --it;
  return c <= it->last ? it->kind : kOther;
}

TextUnit UnitAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  TextUnit unit;
  unit.start = static_cast<std::uint32_t>(at);
  const Lead lead = LeadOf(byte(at));
  if (lead.length == 1) {
    unit.length = 1;
    unit.code = byte(at);
    unit.kind = ClassOf(unit.code);
    return unit;
  }
  std::size_t n = 1;
  if (lead.length > 0) {
    char32_t code = byte(at) & (0xFFu >> (lead.length + 1));
    for (; n < lead.length && at + n < text.size(); ++n) {
      const std::uint8_t b = byte(at + n);
      const std::uint8_t low = n == 1 ? lead.low : 0x80;
      const std::uint8_t high = n == 1 ? lead.high : 0xBF;
      if (b < low || b > high) break;
      code = (code << 6) | (b & 0x3Fu);
    }
    if (n == lead.length) {
      unit.length = static_cast<std::uint32_t>(n);
      unit.code = code;
      unit.kind = ClassOf(code);
      return unit;
    }
  }
  unit.length = static_cast<std::uint32_t>(n);
  unit.code = TextUnit::kIllFormed;
  unit.kind = kOther;
  return unit;
}

namespace {

// The length in units of the contraction ('s, 't, 're, 've, 'm, 'll, 'd)
// at `i`, or 0.
std::size_t ContractionAt(const std::vector<TextUnit>& u, std::size_t i) {
  if (u[i].code != '\'' || i + 1 >= u.size()) return 0;
  const char32_t a = u[i + 1].code;
  if (a == 's' || a == 't' || a == 'm' || a == 'd') return 2;
  if (i + 2 >= u.size()) return 0;
  const char32_t b = u[i + 2].code;
  if ((a == 'r' && b == 'e') || (a == 'v' && b == 'e') || (a == 'l' && b == 'l')) return 3;
  return 0;
}

// The unit where the piece that starts at unit `i` ends.
std::size_t PieceEndAt(const std::vector<TextUnit>& u, std::size_t i) {
  const std::size_t n = u.size();
  if (const std::size_t c = ContractionAt(u, i)) return i + c;
  // " ?\p{L}+", " ?\p{N}+", " ?[^\s\p{L}\p{N}]+": one space may lead a run
  // of one class.
  std::size_t j = i;
  if (u[i].code == ' ' && i + 1 < n && u[i + 1].kind != kSpace) j = i + 1;
  if (u[j].kind != kSpace) {
    const CharacterClass kind = u[j].kind;
    while (j < n && u[j].kind == kind) ++j;
    return j;
  }
  // "\s+(?!\S)": a run of white space, less its last character when a
  // non-space follows (that one leads the next piece); "\s+" where that
  // leaves nothing.
  std::size_t r = i;
  while (r < n && u[r].kind == kSpace) ++r;
  if (r == n || r - 1 == i) return r;
  return r - 1;
}

}  // namespace

std::vector<std::uint32_t> PieceEnds(std::string_view text) {
  std::vector<TextUnit> units;
  units.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    units.push_back(UnitAt(text, at));
    at += units.back().length;
  }
  std::vector<std::uint32_t> ends;
  for (std::size_t i = 0; i < units.size();) {
    const std::size_t end = PieceEndAt(units, i);
    ends.push_back(end < units.size() ? units[end].start : static_cast<std::uint32_t>(text.size()));
    i = end;
  }
  return ends;
}

}  // namespace texto::lm
