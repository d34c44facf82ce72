#include "uu.h"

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

// Two output characters for every 12 bits: half the lookups of a per-sextet
// table, and the whole table still fits in L1.
struct PairTable {
  std::array<std::array<char, 2>, 4096> pairs{};
  constexpr PairTable() {
    for (unsigned i = 0; i < 4096; ++i) pairs[i] = {SextetChar(i >> 6), SextetChar(i & 63)};
  }
};
constexpr PairTable kPairs;

inline char* PutGroup(char* out, const unsigned char* in) {
  std::uint32_t bits = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
  std::memcpy(out, kPairs.pairs[bits >> 12].data(), 2);
  std::memcpy(out + 2, kPairs.pairs[bits & 4095].data(), 2);
  return out + 4;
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
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    const char* start = text_.data() + pos_;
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
// count + 2 bytes. `body` is the line less its length character.
void DecodeDataLine(std::string_view line, std::size_t count, std::size_t number, char* out) {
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
    o[0] = static_cast<unsigned char>(bits >> 16);
    o[1] = static_cast<unsigned char>(bits >> 8);
    o[2] = static_cast<unsigned char>(bits);
  }
  if (seen & kBad)
    throw DecodeError(number, "character out of range in column " + std::to_string(FindBadColumn(line)));
}

}  // namespace

std::string Encode(std::string_view data, std::string_view name, unsigned mode) {
  const std::string header = "begin " + Octal(mode & 07777) + " " + std::string(name) + "\n";
  constexpr std::string_view kTrailer = "`\nend\n";
  const std::size_t fullLines = data.size() / kBytesPerLine;
  const std::size_t rest = data.size() % kBytesPerLine;
  const std::size_t size = header.size() + fullLines * kCharsPerFullLine +
                           (rest ? 2 + (rest + 2) / 3 * 4 : 0) + kTrailer.size();

  std::string out(size, '\0');
  char* o = out.data();
  std::memcpy(o, header.data(), header.size());
  o += header.size();

  const auto* in = reinterpret_cast<const unsigned char*>(data.data());
  for (std::size_t line = 0; line < fullLines; ++line) {
    *o++ = SextetChar(kBytesPerLine);
    for (std::size_t g = 0; g < kBytesPerLine / 3; ++g, in += 3) o = PutGroup(o, in);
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
  data.resize(text.size() / 4 * 3 + 8);
  std::size_t size = 0;
  bool zeroLineSeen = false;

  for (;;) {
    if (!lines.Next(line)) {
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
    DecodeDataLine(line, count, lines.number(), data.data() + size);
    size += count;
  }
  data.resize(size);
  return decoded;
}

}  // namespace uu
