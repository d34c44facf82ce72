#include "beginname.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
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

// The letters, marks and digits beyond ASCII a name may hold, from Unicode's
// own data (make_name_characters.py says which and why).
constexpr std::uint8_t kLetter = 1, kMark = 2, kNonspacing = 4, kDigit = 8, kMayCompose = 16;
struct NameCharacters {
  char32_t first, last;
  std::uint8_t kind;            // the k* bits above
  std::uint8_t scripts;         // an index into kScriptSets
  std::uint8_t combiningClass;  // canonical, as normalization orders marks
};
struct ComposingPair {
  char32_t first, second;
  friend bool operator<(const ComposingPair& a, const ComposingPair& b) {
    return a.first != b.first ? a.first < b.first : a.second < b.second;
  }
};
struct CodeRange {
  char32_t first, last;
};

#include "namecharacters.inc"

const NameCharacters* Lookup(std::int64_t point) {
  const auto* end = std::end(kNameCharacters);
  const auto* found = std::upper_bound(std::begin(kNameCharacters), end, point,
                                       [](std::int64_t p, const NameCharacters& r) { return p < r.first; });
  if (found == std::begin(kNameCharacters) || point > (--found)->last) return nullptr;
  return found;
}

bool IsInvisible(std::int64_t point) {
  return std::any_of(std::begin(kInvisible), std::end(kInvisible),
                     [&](const CodeRange& r) { return point >= r.first && point <= r.last; });
}

// Hangul syllables compose from their letters by rule rather than by table.
bool HangulComposes(long first, long second) {
  constexpr long kSyllables = 0xac00, kSyllableCount = 11172, kTrailing = 28;
  if (first >= 0x1100 && first <= 0x1112) return second >= 0x1161 && second <= 0x1175;
  return first >= kSyllables && first < kSyllables + kSyllableCount &&
         (first - kSyllables) % kTrailing == 0 && second >= 0x11a8 && second <= 0x11c2;
}

bool Composes(long first, long second) {
  const ComposingPair pair{static_cast<char32_t>(first), static_cast<char32_t>(second)};
  return HangulComposes(first, second) ||
         std::binary_search(std::begin(kComposingPairs), std::end(kComposingPairs), pair);
}

std::int64_t DigitZero(std::int64_t point) {
  if (point >= '0' && point <= '9') return '0';
  return *(std::upper_bound(std::begin(kDigitZeros), std::end(kDigitZeros), point) - 1);
}

constexpr std::uint64_t kAnyScript = ~std::uint64_t{0};
// Besides names of one script, those of the writing systems that mix scripts,
// Latin letters included.
constexpr std::uint64_t kMixedSystems[] = {kScriptLatn | kScriptJpan, kScriptLatn | kScriptKore,
                                           kScriptLatn | kScriptHanb};

// Reads a name character by character and judges it as a whole: what each
// character is, how the marks sit on their letters, whether the name is in
// NFC, the scripts of its words and its digits.
class NameReader {
public:
  const char* Add(long point) {
    const NameCharacters* known = nullptr;
    if (point >= 0x80) {
      known = Lookup(point);
      if (known == nullptr)
        return IsInvisible(point) ? "holds an invisible character"
                                  : "holds a character that is not a letter, digit or mark of a script in use";
    }
    const std::uint8_t kind = known ? known->kind : IsAsciiLetter(point) ? kLetter : std::uint8_t{0};
    const std::uint8_t combining = known ? known->combiningClass : 0;
    if (const char* why = Marks(point, kind)) return why;
    if (const char* why = Normalized(point, kind, combining)) return why;
    if ((kind & kDigit) || (point >= '0' && point <= '9')) {
      const std::int64_t zero = DigitZero(point);
      if (digitZero_ >= 0 && zero != digitZero_) return "mixes digits of different number systems";
      digitZero_ = zero;
    }
    previousKind_ = kind;
    previous_ = point;
    if (point < 0x80 && !IsAsciiLetter(point) && !(point >= '0' && point <= '9')) return EndWord();
    const std::uint64_t scripts = known ? kScriptSets[known->scripts] : IsAsciiLetter(point) ? kScriptLatn : kAnyScript;
    wordScripts_ &= scripts;
    for (std::size_t i = 0; i < std::size(kMixedSystems); ++i)
      if ((scripts & kMixedSystems[i]) == 0) inSystem_[i] = false;
    return nullptr;
  }

  const char* Finish() { return EndWord(); }

private:
  // The scripts are judged a word at a time, between spaces and punctuation:
  // "Отчёт.txt" is two words and a plain name, "TЕXTO" with a Cyrillic "Е"
  // a word that passes for another.
  const char* EndWord() {
    bool plain = wordScripts_ != 0;
    for (bool& in : inSystem_) {
      plain = plain || in;
      in = true;
    }
    wordScripts_ = kAnyScript;
    return plain ? nullptr : "mixes letters of different scripts in one word";
  }

  static bool IsAsciiLetter(long point) {
    return (point >= 'a' && point <= 'z') || (point >= 'A' && point <= 'Z');
  }

  // A mark sits on a letter, at most four on one, never the same one twice
  // running.
  const char* Marks(long point, std::uint8_t kind) {
    if (!(kind & kMark)) {
      nonspacingRun_ = 0;
      return nullptr;
    }
    if (!(previousKind_ & (kLetter | kMark))) return "holds a combining mark that is not on a letter";
    if (kind & kNonspacing) {
      if (nonspacingRun_ > 0 && point == previous_) return "holds the same mark twice on one letter";
      if (++nonspacingRun_ > 4) return "stacks more than four marks on one letter";
    }
    return nullptr;
  }

  // NFC: marks in canonical order, and none that would compose with the
  // letter before it, unless another mark of its class stands between.
  const char* Normalized(long point, std::uint8_t kind, std::uint8_t combining) {
    constexpr const char* kNotNfc = "is not in Unicode's composed form (NFC)";
    if (combining != 0 && combining < previousCombining_) return kNotNfc;
    if (kind & kMayCompose) {
      const bool blocked = combining == 0 ? !starterJustBefore_ : highestSinceStarter_ >= combining;
      if (haveStarter_ && !blocked && Composes(starter_, point)) return kNotNfc;
    }
    previousCombining_ = combining;
    if (combining == 0) {
      starter_ = point;
      haveStarter_ = true;
      highestSinceStarter_ = 0;
    } else {
      highestSinceStarter_ = std::max(highestSinceStarter_, combining);
    }
    starterJustBefore_ = combining == 0;
    return nullptr;
  }

  std::uint8_t previousKind_ = 0;
  long previous_ = -1;  // the character before
  int nonspacingRun_ = 0;
  std::uint8_t previousCombining_ = 0;
  long starter_ = 0;
  bool haveStarter_ = false;
  bool starterJustBefore_ = false;
  std::uint8_t highestSinceStarter_ = 0;
  std::int64_t digitZero_ = -1;
  std::uint64_t wordScripts_ = kAnyScript;  // those all letters of the word so far share
  bool inSystem_[std::size(kMixedSystems)] = {true, true, true};
};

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
  if (name.front() == ' ' || name.back() == ' ') return "begins or ends with a space";
  NameReader reader;
  for (std::size_t pos = 0; pos < name.size();) {
    const Character c = NextCharacter(name, pos);
    const auto byte = static_cast<unsigned char>(name[pos]);
    if (const char* why = WhyNotInName(c, byte, encoding)) return why;
    if (const char* why = reader.Add(StrayByteAsLatin1(c, byte))) return why;
    pos += c.length;
  }
  if (const char* why = reader.Finish()) return why;
  return WhyNotWindowsName(name);
}

std::string Printable(std::string_view name) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown;
  for (const char ch : name) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte >= 0x7f || byte == '"' || byte == '\\') {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    } else {
      shown += ch;
    }
  }
  return "\"" + toolio::Shortened(shown) + "\"";
}

}  // namespace uu
