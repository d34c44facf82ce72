#pragma once
// What both formats of the disguise carry, byte for byte:
//   CRC-32 (big-endian) of all that follows it, before the mask;
//   masked: magic, version << 4 | flags, stored length (LEB128),
//           [original length (LEB128), when the body is compressed], body.
// The mask is a stream drawn from the CRC, so that texts do not all open
// the same way for the same magic. After the payload come padding bytes from
// a fixed stream, which the reader checks like the rest.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace texto::frame {

inline constexpr unsigned char kMagic = 0xB4;
inline constexpr unsigned kFlagCompressed = 1;
inline constexpr std::size_t kCrcSize = 4;
inline constexpr std::uint64_t kMaxLength = std::uint64_t{1} << 40;
inline constexpr std::uint32_t kPaddingSeed = 0;

std::uint32_t Crc32(std::string_view bytes);
// The CRC-32 of the bytes whose CRC-32 is `crc` followed by `more`: a CRC
// kept running over bytes that come a piece at a time.
std::uint32_t Crc32(std::uint32_t crc, std::string_view more);

// A fixed stream of bytes that look random: the mask, and the padding.
class Stream {
public:
  explicit Stream(std::uint32_t seed) : state_(seed ^ 0x9E3779B9u) {
    if (state_ == 0) state_ = 1;
  }
  unsigned char Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<unsigned char>(state_ >> 24);
  }

private:
  std::uint32_t state_;
};

void Mask(char* bytes, std::size_t size, std::uint32_t crc);
std::uint32_t CrcAtStart(std::string_view bytes);
void PutVarint(std::string& out, std::uint64_t value);

// The bytes a text of format `version` carries for `data`: compressed
// where that makes them shorter, checksummed and masked.
std::string Payload(std::string_view data, unsigned version);

// What the header says, read from the first bytes of a payload (masked,
// as carried).
struct Header {
  unsigned version = 0;
  unsigned flags = 0;
  std::uint64_t stored = 0;    // bytes of body carried
  std::uint64_t length = 0;    // bytes the body gives back
  std::size_t bodyStart = 0;
  std::uint64_t payloadEnd = 0;  // bodyStart + stored
};
enum class HeaderState { NeedMore, NotMagic, Malformed, Ready };
HeaderState ReadHeader(std::string_view carried, Header& header);

// Whether `after`, every byte a reader's range coder wrote past the bytes a
// text carries, with the coder's final interval [low, low + range), holds
// the padding a writer reads after them: then every word, the last ones
// included, is the one the writer chose. The padding may stand one above
// the bytes written, by a carry still to come.
bool HoldsPadding(std::string_view after, std::uint64_t low, std::uint64_t range);

// Unpacks a Brotli body that must give exactly `length` bytes; the output
// never grows past `length`. Returns false when it does not unpack so.
bool Decompress(std::string_view body, std::uint64_t length, std::string& out);
// The same, handing the data to `take` a piece of at most kUnpackPiece
// bytes at a time (part of it may have been handed on before it fails).
inline constexpr std::size_t kUnpackPiece = std::size_t{1} << 20;
bool Decompress(std::string_view body, std::uint64_t length, const std::function<void(std::string_view)>& take);

}  // namespace texto::frame
