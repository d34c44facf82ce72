#include "byte_level.h"

#include <array>

#include "pretokenize.h"

namespace texto::lm {

namespace {

// The printable bytes stand for themselves; the rest (controls, space,
// DEL, the C1 controls, no-break space, soft hyphen) take the code points
// from U+0100 on, in their order.
bool Printable(unsigned b) { return (b >= 0x21 && b <= 0x7E) || (b >= 0xA1 && b <= 0xAC) || (b >= 0xAE && b <= 0xFF); }

}  // namespace

char32_t ByteStandIn(unsigned char b) {
  if (Printable(b)) return b;
  char32_t n = 0;
  for (unsigned c = 0; c < b; ++c)
    if (!Printable(c)) ++n;
  return 0x100 + n;
}

std::optional<std::string> FromByteLevel(std::string_view spelling) {
  static const auto byte_of = [] {
    std::array<int, 0x144> table{};
    table.fill(-1);
    for (unsigned b = 0; b < 256; ++b) table[ByteStandIn(static_cast<unsigned char>(b))] = static_cast<int>(b);
    return table;
  }();
  std::string bytes;
  for (std::size_t at = 0; at < spelling.size();) {
    const TextUnit unit = UnitAt(spelling, at);
    if (unit.code >= byte_of.size() || byte_of[unit.code] < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(byte_of[unit.code]));
    at += unit.length;
  }
  return bytes;
}

}  // namespace texto::lm
