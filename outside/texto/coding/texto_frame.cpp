/*
 * Wraps data in a self-checking byte string and takes such a string apart again. On the way out,
 * Payload picks the plain or the compressed body, sets the header before it, takes the CRC over
 * both and only then masks them with the stream that CRC seeds. On the way back, ReadHeader
 * unmasks a copy of the first bytes, and Decompress takes a body already unmasked. ReadHeader
 * compares no checksum, so that stays with its caller. HoldsPadding stands apart and judges the
 * bytes after a payload.
 */
#include "texto_frame.h"

#include <algorithm>
#include <array>
#include <memory>

#include <brotli/decode.h>
#include <brotli/encode.h>

#include "texto_range_coder.h"

namespace texto::frame {

namespace {

// One entry for each byte value, built once at first use, for the reflected CRC that shifts right.
// Entry 0x80 shifts down to 1 in seven steps, and the eighth makes it 0xEDB88320.
const std::array<std::uint32_t, 256>& CrcTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
}

// Brotli at its best for letters and other short texts, where every byte
// saved is a word less; large inputs get a level that keeps to tens of MB/s.
std::string Compress(std::string_view data) {
  int quality = data.size() <= (std::size_t{256} << 10) ? BROTLI_MAX_QUALITY : 5;
  std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
  // An empty result, here or when the encoder fails, makes Payload fall back to the plain body.
  if (size == 0) return {};
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                             reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data())))
    return {};
  out.resize(size);
  return out;
}

// Returns false only when the bytes run out before the number ends; `malformed` has a meaning only
// after true. `at` moves on in either case.
bool GetVarint(std::string_view bytes, std::size_t& at, std::uint64_t& value, bool& malformed) {
  value = 0;
  for (unsigned shift = 0; shift < 64; shift += 7) {
    if (at >= bytes.size()) return false;
    auto b = static_cast<unsigned char>(bytes[at++]);
    value |= std::uint64_t{b & 0x7Fu} << shift;
    if (!(b & 0x80)) {
      // The bound also keeps the sum of header size and stored length in ReadHeader far from
      // overflow.
      malformed = value > kMaxLength;
      return true;
    }
  }
  malformed = true;
  return true;
}

}  // namespace

std::uint32_t Crc32(std::string_view bytes) { return Crc32(0, bytes); }

// The first inversion undoes the last one of the call before, so the running register is taken up
// where it stopped. A `crc` of 0, that of no bytes, gives the usual all-ones start.
std::uint32_t Crc32(std::uint32_t crc, std::string_view more) {
  const auto& table = CrcTable();
  std::uint32_t c = crc ^ 0xFFFFFFFFu;
  for (char ch : more) c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// XOR undoes itself, so the same call masks and unmasks. The stream restarts at each call: `bytes`
// must begin right after the CRC, as it does for both callers here.
void Mask(char* bytes, std::size_t size, std::uint32_t crc) {
  Stream mask(crc);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(bytes[i] ^ mask.Next());
}

// Needs at least kCrcSize bytes; ReadHeader checks the size first.
std::uint32_t CrcAtStart(std::string_view bytes) {
  std::uint32_t crc = 0;
  for (std::size_t k = 0; k < kCrcSize; ++k) crc = crc << 8 | static_cast<unsigned char>(bytes[k]);
  return crc;
}

// Low seven bits first: 300 becomes 0xAC 0x02, and 0 still takes one byte.
void PutVarint(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

std::string Payload(std::string_view data, unsigned version) {
  std::string compressed = data.size() > 16 ? Compress(data) : std::string();
  std::string lengths;
  PutVarint(lengths, compressed.size());
  PutVarint(lengths, data.size());
  std::string plainLength;
  PutVarint(plainLength, data.size());
  // The lengths count too: for 100 bytes of data, 98 compressed bytes win (100 against 101), while
  // 99 tie and stay plain.
  bool useCompressed =
      !compressed.empty() && compressed.size() + lengths.size() < data.size() + plainLength.size();
  std::string payload(kCrcSize, '\0');
  payload.reserve((useCompressed ? compressed.size() : data.size()) + 32);
  payload.push_back(static_cast<char>(kMagic));
  if (useCompressed) {
    // The version has only the upper four bits, so it must be below 16.
    payload.push_back(static_cast<char>(version << 4 | kFlagCompressed));
    payload += lengths;
    payload += compressed;
  } else {
    payload.push_back(static_cast<char>(version << 4));
    PutVarint(payload, data.size());
    payload += data;
  }
  // The CRC must come before the mask it seeds, and is itself left unmasked so that a reader can
  // start from it.
  std::uint32_t crc = Crc32(std::string_view(payload).substr(kCrcSize));
  for (std::size_t k = 0; k < kCrcSize; ++k) payload[k] = static_cast<char>(crc >> (24 - 8 * k));
  Mask(payload.data() + kCrcSize, payload.size() - kCrcSize, crc);
  return payload;
}

HeaderState ReadHeader(std::string_view carried, Header& header) {
  // Room for both lengths at ten bytes each, so a length that runs out in `head` means that
  // `carried` itself is too short.
  constexpr std::size_t kLongest = kCrcSize + 2 + 2 * 10;
  if (carried.size() < kCrcSize + 2) return HeaderState::NeedMore;
  std::string head(carried.substr(0, std::min(carried.size(), kLongest)));
  Mask(head.data() + kCrcSize, head.size() - kCrcSize, CrcAtStart(head));
  if (static_cast<unsigned char>(head[kCrcSize]) != kMagic) return HeaderState::NotMagic;
  header.version = static_cast<unsigned char>(head[kCrcSize + 1]) >> 4;
  header.flags = static_cast<unsigned char>(head[kCrcSize + 1]) & 0x0Fu;
  if (header.flags & ~kFlagCompressed) return HeaderState::Malformed;
  std::size_t at = kCrcSize + 2;
  bool malformed = false;
  if (!GetVarint(head, at, header.stored, malformed)) return HeaderState::NeedMore;
  if (malformed) return HeaderState::Malformed;
  header.length = header.stored;
  if (header.flags & kFlagCompressed) {
    if (!GetVarint(head, at, header.length, malformed)) return HeaderState::NeedMore;
    if (malformed) return HeaderState::Malformed;
  }
  header.bodyStart = at;
  // May lie past the end of `carried`; the caller has to compare.
  header.payloadEnd = at + header.stored;
  return HeaderState::Ready;
}

bool Decompress(std::string_view body, std::uint64_t length, std::string& out) {
  out.clear();
  // Grows with what actually comes out, never past the length the text claims.
  return Decompress(body, length, [&](std::string_view piece) { out += piece; });
}

bool Decompress(std::string_view body, std::uint64_t length, const std::function<void(std::string_view)>& take) {
  std::unique_ptr<BrotliDecoderState, void (*)(BrotliDecoderState*)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!state) throw std::bad_alloc();
  // At least one byte, so that even a length of 0 leaves room to notice output.
  std::string piece(static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::uint64_t>(length, 1), kUnpackPiece)),
                    '\0');
  std::size_t inLeft = body.size();
  auto* in = reinterpret_cast<const std::uint8_t*>(body.data());
  std::uint64_t produced = 0;
  for (;;) {
    // One byte more than the length still wanted, to see a body that gives
    // too much.
    const std::uint64_t wanted = length - produced + 1;
    // With length 5 and 5 bytes produced, one byte of room remains; a sixth byte makes `produced`
    // 6 and the body is refused before that piece reaches `take`.
    std::size_t outLeft = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), wanted));
    const std::size_t room = outLeft;
    auto* next = reinterpret_cast<std::uint8_t*>(piece.data());
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(state.get(), &inLeft, &in, &outLeft, &next, nullptr);
    const std::size_t got = room - outLeft;
    produced += got;
    if (produced > length) return false;
    if (got > 0) take(std::string_view(piece.data(), got));
    if (result == BROTLI_DECODER_RESULT_SUCCESS) break;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    // The whole body was given at the start, so a call for more input means it is cut short, and
    // fails like an error.
    return false;
  }
  // Bytes left over after the end of the Brotli stream are refused as well.
  return inLeft == 0 && produced == length;
}

// Compares two numbers: the padding's first n bytes must equal `after` or be one more, and the
// next four must then fall inside the interval.
bool HoldsPadding(std::string_view after, std::uint64_t low, std::uint64_t range) {
  const std::size_t n = after.size();
  std::string padding(n + 4, '\0');
  Stream stream(kPaddingSeed);
  for (char& b : padding) b = static_cast<char>(stream.Next());
  std::size_t k = 0;
  while (k < n && after[k] == padding[k]) ++k;
  std::int64_t above = 0;
  if (k < n) {
    // One more means a byte raised by one and every 0xFF after it turned to 0: 12 FF against 13
    // 00. The sum is an int, so 0xFF + 1 is 256 and matches no byte.
    if (static_cast<unsigned char>(padding[k]) != static_cast<unsigned char>(after[k]) + 1) return false;
    for (std::size_t j = k + 1; j < n; ++j)
      if (static_cast<unsigned char>(after[j]) != 0xFF || padding[j] != 0) return false;
    above = 1;
  }
  std::uint64_t window = 0;
  for (std::size_t j = n; j < n + 4; ++j) window = window << 8 | static_cast<unsigned char>(padding[j]);
  // A pending carry is worth 2^32 here: with `above` 1, a window of 5 and `low` 2^32 - 16, the
  // distance is 21, which fits if `range` is over 21. Signed, so that a window below `low` shows
  // as negative.
  const std::int64_t distance =
      above * static_cast<std::int64_t>(kRangeTop) + static_cast<std::int64_t>(window) - static_cast<std::int64_t>(low);
  return distance >= 0 && static_cast<std::uint64_t>(distance) < range;
}

}  // namespace texto::frame
