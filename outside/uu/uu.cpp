#include "uu.h"

#include "bigbuffer.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace uu {

namespace {

constexpr std::size_t kBytesPerLine = 45;
constexpr std::size_t kCharsPerFullLine = 1 + kBytesPerLine / 3 * 4 + 1;  // length char, data, LF

// Zero is written as "`" rather than a blank, so that a transport that strips
// trailing blanks cannot shorten a line.
constexpr char SextetChar(unsigned value) {
  return value == 0 ? '`' : static_cast<char>(value + 32);
}

// Two output characters for every 12 bits, as the 16-bit word that stores
// them in order: half the lookups of a per-sextet table, and the whole table
// still fits in L1.
struct PairTable {
  std::array<std::uint16_t, 4096> pairs{};
  constexpr PairTable() {
    for (unsigned i = 0; i < 4096; ++i) {
      auto first = static_cast<unsigned char>(SextetChar(i >> 6));
      auto second = static_cast<unsigned char>(SextetChar(i & 63));
      pairs[i] = static_cast<std::uint16_t>(first | (second << 8));
    }
  }
};
constexpr PairTable kPairs;

inline char* PutBits(char* out, std::uint32_t bits) {
  std::uint32_t chars = kPairs.pairs[bits >> 12] | (std::uint32_t{kPairs.pairs[bits & 4095]} << 16);
  std::memcpy(out, &chars, 4);
  return out + 4;
}

// Three bytes; the caller guarantees nothing.
inline char* PutGroup(char* out, const unsigned char* in) {
  return PutBits(out, (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2]);
}

// Three bytes read as one word; the caller guarantees a fourth byte to read.
inline char* PutGroupReadingAhead(char* out, const unsigned char* in) {
  std::uint32_t word;
  std::memcpy(&word, in, 4);
  return PutBits(out, __builtin_bswap32(word) >> 8);
}

// Decoding tables, one per position in a group of four characters, each
// holding the sextet already shifted into place. Characters outside " ".."`"
// set kBad, so a whole line is checked with one test of the OR of its groups.
constexpr std::uint32_t kBad = 1u << 31;
struct SextetTables {
  std::array<std::array<std::uint32_t, 256>, 4> shifted{};
  constexpr SextetTables() {
    for (unsigned c = 0; c < 256; ++c) {
      bool valid = c >= 32 && c <= 96;
      std::uint32_t value = (c - 32) & 63;
      for (unsigned position = 0; position < 4; ++position)
        shifted[position][c] = valid ? value << (18 - 6 * position) : kBad;
    }
  }
};
constexpr SextetTables kSextets;

std::string Octal(unsigned value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + (value & 7)));
    value >>= 3;
  } while (value != 0);
  return digits;
}

// Walks a text line by line; a line ends in LF or CR LF, the last may lack both.
class Lines {
public:
  explicit Lines(std::string_view text) : text_(text) {}
  // `expected` is the length the next line should have, or 0: when the line
  // does end there, no search for its end is needed.
  bool Next(std::string_view& line, std::size_t expected = 0) {
    if (pos_ >= text_.size()) return false;
    const char* start = text_.data() + pos_;
    if (expected != 0 && text_.size() - pos_ > expected + 1) {
      std::size_t skip = start[expected] == '\n' ? 1 : start[expected] == '\r' && start[expected + 1] == '\n' ? 2 : 0;
      if (skip != 0) {
        pos_ += expected + skip;
        line = std::string_view(start, expected);
        ++number_;
        return true;
      }
    }
    std::size_t rest = text_.size() - pos_;
    const void* lf = std::memchr(start, '\n', rest);
    std::size_t length = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) : rest;
    pos_ += length + (lf ? 1 : 0);
    if (lf && length > 0 && start[length - 1] == '\r') --length;
    line = std::string_view(start, length);
    ++number_;
    return true;
  }
  std::size_t number() const { return number_; }
  std::size_t position() const { return pos_; }
  // Back to the start of the line just read, which began at `position`.
  void Rewind(std::size_t position) {
    pos_ = position;
    --number_;
  }
  // The first character of the next line, or 0 at the end.
  char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t number_ = 0;
};

bool IsEndLine(std::string_view line) {
  if (line.substr(0, 3) != "end") return false;
  return line.find_first_not_of(' ', 3) == std::string_view::npos;
}

Decoded ParseBeginLine(std::string_view line, std::size_t number) {
  constexpr std::string_view kBegin = "begin ";
  if (line.substr(0, kBegin.size()) != kBegin)
    throw DecodeError(number, "expected the \"begin\" line");
  std::size_t pos = kBegin.size();
  std::size_t digits = 0;
  unsigned mode = 0;
  while (pos < line.size() && line[pos] >= '0' && line[pos] <= '7') {
    mode = (mode << 3) | static_cast<unsigned>(line[pos] - '0');
    ++pos;
    if (++digits > 6) throw DecodeError(number, "file mode on the \"begin\" line is too long");
  }
  if (digits == 0 || pos >= line.size() || line[pos] != ' ')
    throw DecodeError(number, "\"begin\" line needs an octal file mode and a name");
  Decoded decoded;
  decoded.mode = mode & 07777;  // higher bits would be the file type
  decoded.name = std::string(line.substr(pos + 1));
  return decoded;
}

std::size_t FindBadColumn(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (c < 32 || c > 96) return i + 1;
  }
  return 0;
}

// Decodes one data line of `count` bytes into `out`, which has room for
// count + 3 bytes. Returns false when a character is out of range.
bool DecodeDataLine(std::string_view line, std::size_t count, std::size_t number, char* out) {
  std::string_view body = line.substr(1);
  std::size_t groups = (count + 2) / 3;
  std::size_t fullChars = groups * 4;
  // The characters that carry no bits of the last byte are padding and may
  // have been left out.
  std::size_t minChars = (count * 4 + 2) / 3;
  if (body.size() < minChars || body.size() > fullChars)
    throw DecodeError(number, "line length does not match its length character");

  char padded[64 * 4 / 3 + 4];
  const unsigned char* in = reinterpret_cast<const unsigned char*>(body.data());
  if (body.size() < fullChars) {
    std::memset(padded, '`', fullChars);
    std::memcpy(padded, body.data(), body.size());
    in = reinterpret_cast<const unsigned char*>(padded);
  }

  std::uint32_t seen = 0;
  unsigned char* o = reinterpret_cast<unsigned char*>(out);
  for (std::size_t g = 0; g < groups; ++g, in += 4, o += 3) {
    std::uint32_t bits = kSextets.shifted[0][in[0]] | kSextets.shifted[1][in[1]] |
                         kSextets.shifted[2][in[2]] | kSextets.shifted[3][in[3]];
    seen |= bits;
    std::uint32_t bytes = __builtin_bswap32(bits << 8);  // the fourth byte is the next group's
    std::memcpy(o, &bytes, 4);
  }
  return (seen & kBad) == 0;
}

}  // namespace

std::string Encode(std::string_view data, std::string_view name, unsigned mode) {
  const std::string header = "begin " + Octal(mode & 07777) + " " + std::string(name) + "\n";
  constexpr std::string_view kTrailer = "`\nend\n";
  const std::size_t fullLines = data.size() / kBytesPerLine;
  const std::size_t rest = data.size() % kBytesPerLine;
  const std::size_t size = header.size() + fullLines * kCharsPerFullLine +
                           (rest ? 2 + (rest + 2) / 3 * 4 : 0) + kTrailer.size();

  std::string out;
  toolio::ResizeLargeBuffer(out, size);
  char* o = out.data();
  std::memcpy(o, header.data(), header.size());
  o += header.size();

  const auto* in = reinterpret_cast<const unsigned char*>(data.data());
  for (std::size_t line = 0; line < fullLines; ++line) {
    *o++ = SextetChar(kBytesPerLine);
    // Every group but the data's very last has a byte after it to read.
    bool last = line + 1 == fullLines && rest == 0;
    std::size_t ahead = last ? kBytesPerLine / 3 - 1 : kBytesPerLine / 3;
    for (std::size_t g = 0; g < ahead; ++g, in += 3) o = PutGroupReadingAhead(o, in);
    if (last) o = PutGroup(o, in), in += 3;
    *o++ = '\n';
  }
  if (rest) {
    unsigned char last[kBytesPerLine + 2] = {};  // zero bytes fill the last group
    std::memcpy(last, in, rest);
    *o++ = SextetChar(static_cast<unsigned>(rest));
    for (std::size_t g = 0; g < (rest + 2) / 3; ++g) o = PutGroup(o, last + 3 * g);
    *o++ = '\n';
  }
  std::memcpy(o, kTrailer.data(), kTrailer.size());
  return out;
}

Decoded Decode(std::string_view text) {
  Lines lines(text);
  std::string_view line;
  if (!lines.Next(line)) throw DecodeError(1, "empty file: expected the \"begin\" line");
  Decoded decoded = ParseBeginLine(line, lines.number());

  // A line of n bytes takes at least 1 + 4n/3 characters, so the data is at
  // most three quarters of the text; the slack covers rounding and a last
  // group written whole.
  std::string& data = decoded.data;
  toolio::ResizeLargeBuffer(data, text.size() / 4 * 3 + 8);
  std::size_t size = 0;
  bool zeroLineSeen = false;
  bool searchLineEnd = false;

  for (;;) {
    // Most lines are as long as their length character says; taking that on
    // trust is checked below, since a line end inside is out of range.
    unsigned char first = static_cast<unsigned char>(lines.Peek());
    std::size_t expected = first > 32 && first < 96 && !searchLineEnd ? 1 + (first - 32u + 2) / 3 * 4 : 0;
    searchLineEnd = false;
    const std::size_t lineStart = lines.position();
    if (!lines.Next(line, expected)) {
      throw DecodeError(lines.number() + 1,
                        "the file ends where the \"end\" line should be");
    }
    if (IsEndLine(line)) break;
    if (zeroLineSeen) throw DecodeError(lines.number(), "expected the \"end\" line");
    if (line.empty()) {  // a blank zero-length line whose blank was stripped
      zeroLineSeen = true;
      continue;
    }
    unsigned char lengthChar = static_cast<unsigned char>(line[0]);
    if (lengthChar < 32 || lengthChar > 96)
      throw DecodeError(lines.number(), "length character out of range");
    std::size_t count = (lengthChar - 32u) & 63u;
    if (count == 0) {
      if (line.size() > 1) throw DecodeError(lines.number(), "line length does not match its length character");
      zeroLineSeen = true;
      continue;
    }
    if (!DecodeDataLine(line, count, lines.number(), data.data() + size)) {
      if (expected != 0 && line.find('\n') != std::string_view::npos) {
        lines.Rewind(lineStart);
        searchLineEnd = true;
        continue;
      }
      throw DecodeError(lines.number(),
                        "character out of range in column " + std::to_string(FindBadColumn(line)));
    }
    size += count;
  }
  data.resize(size);
  return decoded;
}

}  // namespace uu
