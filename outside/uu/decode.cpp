// The decoding direction: every line checked, four table lookups per group
// of four characters, lines found by their length character where it can be
// trusted.

#include "uu.h"

#include "bigbuffer.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace uu {

namespace {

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

bool IsEndLine(std::string_view line) {
  if (line.substr(0, 3) != "end") return false;
  return line.find_first_not_of(' ', 3) == std::string_view::npos;
}

constexpr std::string_view kBegin = "begin ";

void ParseBeginLine(std::string_view line, std::size_t number, std::string& name,
                    unsigned& mode) {
  if (line.substr(0, kBegin.size()) != kBegin)
    throw DecodeError(number, "expected the \"begin\" line");
  std::size_t pos = kBegin.size();
  std::size_t digits = 0;
  mode = 0;
  while (pos < line.size() && line[pos] >= '0' && line[pos] <= '7') {
    mode = (mode << 3) | static_cast<unsigned>(line[pos] - '0');
    ++pos;
    if (++digits > 6) throw DecodeError(number, "file mode on the \"begin\" line is too long");
  }
  if (digits == 0 || pos >= line.size() || line[pos] != ' ')
    throw DecodeError(number, "\"begin\" line needs an octal file mode and a name");
  mode &= 07777;  // higher bits would be the file type
  name = std::string(line.substr(pos + 1));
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

// The line at `pos` when its length character says where it ends and a line
// end stands just there; `next` is where the line after it starts. Most lines
// are so, and need no search for their end. The guess is wrong when the line
// is shorter, so a line read this way that fails is read again by search.
bool LineAsItsLengthSays(std::string_view text, std::size_t pos, std::string_view& line,
                         std::size_t& next) {
  auto first = static_cast<unsigned char>(text[pos]);
  if (first <= 32 || first >= 96) return false;
  const std::size_t expected = 1 + (first - 32u + 2) / 3 * 4;
  if (text.size() - pos <= expected + 1) return false;
  const char after = text[pos + expected];
  const std::size_t skip = after == '\n' ? 1 : after == '\r' && text[pos + expected + 1] == '\n' ? 2 : 0;
  if (skip == 0) return false;
  line = text.substr(pos, expected);
  next = pos + expected + skip;
  return true;
}

// The line at `pos`, ending in LF or CR LF, or at the end of the text when
// `atEnd`; false when its end is not in `text` yet. A line longer than
// Decoder::kLongestLine is cut there and `overlong` set.
bool LineBySearch(std::string_view text, std::size_t pos, bool atEnd, std::string_view& line,
                  std::size_t& next, bool& overlong) {
  const std::size_t rest = text.size() - pos;
  const char* start = text.data() + pos;
  const void* lf = std::memchr(start, '\n', rest);
  std::size_t length = 0;
  if (lf) {
    length = static_cast<std::size_t>(static_cast<const char*>(lf) - start);
    next = pos + length + 1;
    if (length > 0 && start[length - 1] == '\r') --length;
  } else if (atEnd || rest >= Decoder::kLongestLine) {
    length = rest;
    next = text.size();
  } else {
    return false;
  }
  overlong = length > Decoder::kLongestLine;
  line = std::string_view(start, overlong ? Decoder::kLongestLine : length);
  return true;
}

}  // namespace

Decoder::Step Decoder::Read(std::string_view text, bool atEnd, char* out) {
  std::size_t pos = 0;
  char* o = out;
  bool trustLength = true;
  while (state_ != State::Done) {
    if (pos == text.size()) {
      if (!atEnd) break;
      if (state_ == State::Begin) throw DecodeError(1, "empty file: expected the \"begin\" line");
      throw DecodeError(lines_ + 1, "the file ends where the \"end\" line should be");
    }
    std::string_view line;
    std::size_t next = 0;
    bool overlong = false;
    const bool trusted =
        state_ == State::Data && trustLength && LineAsItsLengthSays(text, pos, line, next);
    if (!trusted && !LineBySearch(text, pos, atEnd, line, next, overlong)) break;
    ++lines_;

    if (state_ == State::Begin) {
      if (overlong && line.substr(0, kBegin.size()) == kBegin)
        throw DecodeError(lines_, "the \"begin\" line is too long");
      ParseBeginLine(line, lines_, name_, mode_);
      state_ = State::Data;
      pos = next;
      break;  // the caller looks at the name before any data is written
    }
    if (IsEndLine(line)) {
      state_ = State::Done;
      pos = next;
      break;
    }
    if (state_ == State::AfterZeroLine) throw DecodeError(lines_, "expected the \"end\" line");
    if (line.empty()) {  // a blank zero-length line whose blank was stripped
      state_ = State::AfterZeroLine;
      pos = next;
      continue;
    }
    const auto lengthChar = static_cast<unsigned char>(line[0]);
    if (lengthChar < 32 || lengthChar > 96)
      throw DecodeError(lines_, "length character out of range");
    const std::size_t count = (lengthChar - 32u) & 63u;
    if (count == 0) {
      if (line.size() > 1)
        throw DecodeError(lines_, "line length does not match its length character");
      state_ = State::AfterZeroLine;
      pos = next;
      continue;
    }
    if (!DecodeDataLine(line, count, lines_, o)) {
      if (trusted) {  // read it again, searching for its end
        --lines_;
        trustLength = false;
        continue;
      }
      throw DecodeError(lines_, "character out of range in column " +
                                    std::to_string(FindBadColumn(line)));
    }
    o += count;
    pos = next;
    trustLength = true;
  }
  return {pos, static_cast<std::size_t>(o - out)};
}

Decoded Decode(std::string_view text) {
  Decoder decoder;
  Decoded decoded;
  std::string& data = decoded.data;
  toolio::ResizeLargeBuffer(data, Decoder::DecodedRoom(text.size()));
  std::size_t used = 0;
  std::size_t size = 0;
  while (!decoder.finished()) {
    Decoder::Step step = decoder.Read(text.substr(used), true, data.data() + size);
    used += step.used;
    size += step.produced;
  }
  data.resize(size);
  decoded.name = decoder.name();
  decoded.mode = decoder.mode();
  return decoded;
}

}  // namespace uu
