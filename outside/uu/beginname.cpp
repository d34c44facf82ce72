#include "beginname.h"

#include "toolio.h"

namespace uu {

namespace {

// One character of UTF-8: its code point and length, or -1 and 1 for a byte
// that does not start a well-formed sequence.
struct Character {
  long point;
  std::size_t length;
};

Character NextCharacter(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
  if (length == 0 || lead > 0xf4 || pos + length > text.size()) return {-1, 1};
  long point = lead & (0x3f >> (length - 1));
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[pos + i]);
    if ((next & 0xc0) != 0x80) return {-1, 1};
    point = (point << 6) | (next & 0x3f);
  }
  static constexpr long kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kShortest[length] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
    return {-1, 1};
  return {point, length};
}

bool IsControl(Character c, unsigned char byte) {
  if (c.point < 0) return byte >= 0x80 && byte <= 0x9f;  // C1 to a reader of ISO 8859
  return c.point < 32 || (c.point >= 0x7f && c.point <= 0x9f);
}

bool IsBidiControl(long point) {
  return point == 0x061c || point == 0x200e || point == 0x200f ||
         (point >= 0x202a && point <= 0x202e) || (point >= 0x2066 && point <= 0x2069);
}

}  // namespace

const char* WhyNotPlainName(std::string_view name) {
  if (name.empty()) return "is empty";
  if (name == "." || name == "..") return "is not a file name";
  for (std::size_t pos = 0; pos < name.size();) {
    const Character c = NextCharacter(name, pos);
    if (c.point == '/') return "holds a \"/\"";
    if (IsControl(c, static_cast<unsigned char>(name[pos]))) return "holds a control character";
    if (IsBidiControl(c.point)) return "holds a bidirectional control character";
    pos += c.length;
  }
  return nullptr;
}

std::string Printable(std::string_view name) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown;
  for (std::size_t pos = 0; pos < name.size();) {
    const Character c = NextCharacter(name, pos);
    const bool escape = c.point < 0 || IsControl(c, static_cast<unsigned char>(name[pos])) ||
                        IsBidiControl(c.point) || c.point == '"' || c.point == '\\';
    for (std::size_t i = 0; i < c.length; ++i) {
      const auto byte = static_cast<unsigned char>(name[pos + i]);
      if (escape) {
        shown += "\\x";
        shown += kHex[byte >> 4];
        shown += kHex[byte & 15];
      } else {
        shown += static_cast<char>(byte);
      }
    }
    pos += c.length;
  }
  return "\"" + toolio::Shortened(shown) + "\"";
}

}  // namespace uu
