#include "beginname.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#if !defined(_WIN32)
#include <langinfo.h>
#endif

#include "toolio.h"
#include "windowsnames.h"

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

struct Range {
  long first, last;
};

bool InRanges(long point, const Range* ranges, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (point >= ranges[i].first && point <= ranges[i].last) return true;
  return false;
}

// Unicode's format characters (category Cf, as of Unicode 15): invisible,
// they change how the characters around them show, or show nothing.
constexpr Range kFormat[] = {
    {0x00ad, 0x00ad},   {0x0600, 0x0605},   {0x061c, 0x061c},   {0x06dd, 0x06dd},
    {0x070f, 0x070f},   {0x0890, 0x0891},   {0x08e2, 0x08e2},   {0x180e, 0x180e},
    {0x200b, 0x200f},   {0x202a, 0x202e},   {0x2060, 0x2064},   {0x2066, 0x206f},
    {0xfeff, 0xfeff},   {0xfff9, 0xfffb},   {0x110bd, 0x110bd}, {0x110cd, 0x110cd},
    {0x13430, 0x1343f}, {0x1bca0, 0x1bca3}, {0x1d173, 0x1d17a}, {0xe0001, 0xe0001},
    {0xe0020, 0xe007f},
};

// The space separators other than the plain space (category Zs).
constexpr Range kOtherSpaces[] = {
    {0x00a0, 0x00a0}, {0x1680, 0x1680}, {0x2000, 0x200a},
    {0x202f, 0x202f}, {0x205f, 0x205f}, {0x3000, 0x3000},
};

// A stray byte as ISO 8859 reads it: 0xA0 the no-break space, 0xAD the soft
// hyphen.
long StrayByteAsLatin1(Character c, unsigned char byte) { return c.point < 0 ? byte : c.point; }

// Why the character is refused in a name, or nullptr.
const char* WhyNotInName(Character c, unsigned char byte, NameEncoding encoding) {
  if (c.point < 0 && encoding == NameEncoding::Utf8) return "is not valid UTF-8";
  if (c.point == '/') return "holds a \"/\"";
  if (IsControl(c, byte)) return "holds a control character";
  const long point = StrayByteAsLatin1(c, byte);
  if (IsBidiControl(point)) return "holds a bidirectional control character";
  if (InRanges(point, kFormat, std::size(kFormat))) return "holds an invisible format character";
  if (point == 0x2028 || point == 0x2029) return "holds a line or paragraph separator";
  if (InRanges(point, kOtherSpaces, std::size(kOtherSpaces))) return "holds a space other than the plain space";
  return nullptr;
}

// The codeset a locale's name gives, as in "en_GB.UTF-8@euro".
[[maybe_unused]] bool NamesUtf8(const char* locale) {
  const char* dot = std::strchr(locale, '.');
  if (dot == nullptr) return false;
  std::string codeset(dot + 1, std::strcspn(dot + 1, "@"));
  for (char& c : codeset) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return codeset == "utf-8" || codeset == "utf8";
}

}  // namespace

NameEncoding UsersNameEncoding() {
#if defined(_WIN32)
  return NameEncoding::Utf8;  // the tools take every name as UTF-8 there
#else
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string kept = current ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    utf8 = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
  } else {
    // Not installed here; its name still says how the user reads names.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value == nullptr || *value == '\0') continue;
      utf8 = NamesUtf8(value);
      break;
    }
  }
  std::setlocale(LC_CTYPE, kept.c_str());
  return utf8 ? NameEncoding::Utf8 : NameEncoding::Bytes;
#endif
}

const char* WhyNotPlainName(std::string_view name, NameEncoding encoding) {
  if (name.empty()) return "is empty";
  if (name == "." || name == "..") return "is not a file name";
  for (std::size_t pos = 0; pos < name.size();) {
    const Character c = NextCharacter(name, pos);
    if (const char* why = WhyNotInName(c, static_cast<unsigned char>(name[pos]), encoding)) return why;
    pos += c.length;
  }
  return WhyNotWindowsName(name);
}

std::string Printable(std::string_view name) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown;
  for (std::size_t pos = 0; pos < name.size();) {
    const Character c = NextCharacter(name, pos);
    const bool escape =
        c.point < 0 || c.point == '"' || c.point == '\\' ||
        (c.point != '/' && WhyNotInName(c, static_cast<unsigned char>(name[pos]), NameEncoding::Bytes));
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
