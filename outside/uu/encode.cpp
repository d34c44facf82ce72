// The encoding direction: table lookups two characters at a time, no branch
// per byte.

#include "uu.h"

#include "bigbuffer.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace uu {

namespace {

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

std::string Octal(unsigned value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + (value & 7)));
    value >>= 3;
  } while (value != 0);
  return digits;
}

}  // namespace

std::string BeginLine(std::string_view name, unsigned mode) {
  return "begin " + Octal(mode & 07777) + " " + std::string(name) + "\n";
}

char* EncodeLines(std::string_view data, char* o) {
  const std::size_t fullLines = data.size() / kBytesPerLine;
  const std::size_t rest = data.size() % kBytesPerLine;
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
  return o;
}

std::string Encode(std::string_view data, std::string_view name, unsigned mode) {
  const std::string header = BeginLine(name, mode);
  std::string out;
  toolio::ResizeLargeBuffer(out, header.size() + EncodedSize(data.size()) + kEndLines.size());
  char* o = out.data();
  std::memcpy(o, header.data(), header.size());
  o = EncodeLines(data, o + header.size());
  std::memcpy(o, kEndLines.data(), kEndLines.size());
  return out;
}

}  // namespace uu
