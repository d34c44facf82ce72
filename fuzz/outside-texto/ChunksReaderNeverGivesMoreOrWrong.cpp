// Any carried bytes, in any pieces: the chunk reader never crashes, never
// gives out more than its limit, and never ends with data other than what a
// writer was given.
//
// The first byte picks how the rest is read (0 or 2 as they are, any other
// value as its lowest bit says), so that the search gets past a header it
// could not forge by chance:
//   0  the rest as carried bytes, as they are;
//   1  a good opening for a seed taken from the rest, then the rest's bytes
//      as they would stand before the mask (kinds, lengths, bodies);
//   2  the rest (up to 512 bytes) as data: written, read back whole, then
//      read again with one byte changed where the input says.
// The second byte sets the pieces' size and the third the size limit.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "texto_chunks.h"
#include "texto_frame.h"

namespace {

using texto::chunks::Reader;

std::string ReadInPieces(std::string_view carried, std::size_t piece, std::uint64_t maxSize, Reader::State& state) {
  Reader reader(maxSize);
  std::string out;
  state = Reader::State::NeedMore;
  for (std::size_t at = 0; at < carried.size() && state == Reader::State::NeedMore;) {
    std::string_view part = carried.substr(at, piece);
    state = reader.Put(part, out);
    at += part.size();
    if (out.size() > maxSize || out.size() != reader.revealed() || reader.consumed() > at) std::abort();
  }
  if (state != Reader::State::NeedMore && reader.Put("more", out) != state) std::abort();  // settled states stay
  if (state == Reader::State::Done && reader.consumed() > carried.size()) std::abort();
  return out;
}

std::string Opening(std::uint32_t seed) {
  std::string bytes;
  for (int k = 3; k >= 0; --k) bytes.push_back(static_cast<char>(seed >> (8 * k)));
  bytes.append(reinterpret_cast<const char*>(texto::chunks::kMagic), sizeof texto::chunks::kMagic);
  bytes.push_back(static_cast<char>(texto::chunks::kVersion));
  bytes.push_back(static_cast<char>(texto::chunks::kKnownFlags));
  const std::uint32_t check = texto::chunks::HeaderCheck(seed, texto::chunks::kVersion, texto::chunks::kKnownFlags);
  for (int k = 2; k >= 0; --k) bytes.push_back(static_cast<char>(check >> (8 * k)));
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  // Writing at Brotli's best takes milliseconds where reading takes
  // microseconds, so only a first byte of 2 exactly writes.
  const unsigned mode = data[0] <= 2 ? data[0] : data[0] % 2u;
  const std::size_t piece = std::size_t{1} + data[1] * 97u;
  const std::uint64_t maxSize = data[2] == 0xFF ? ~std::uint64_t{0} : std::uint64_t{data[2]} * data[2] * 64u;
  std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
  Reader::State state;

  if (mode == 0) {
    ReadInPieces(rest, piece, maxSize, state);
  } else if (mode == 1) {
    if (rest.size() < 4) return 0;
    std::uint32_t seed = 0;
    for (std::size_t k = 0; k < 4; ++k) seed = seed << 8 | static_cast<unsigned char>(rest[k]);
    std::string carried = Opening(seed);
    carried.append(rest.substr(4));
    texto::frame::Stream mask(seed);
    for (std::size_t i = 4; i < carried.size(); ++i) carried[i] = static_cast<char>(carried[i] ^ mask.Next());
    ReadInPieces(carried, piece, maxSize, state);
    if (state == Reader::State::NotOurs || state == Reader::State::Newer) std::abort();
  } else {
    // Short data keeps the search quick; the tests cover long data.
    if (rest.size() > 512) return 0;
    texto::chunks::Writer writer;
    std::string carried;
    for (std::size_t at = 0;;) {
      std::string_view part = rest.substr(at, piece);
      at += part.size();
      writer.Put(part, at == rest.size(), carried);
      if (at == rest.size()) break;
    }
    std::string back = ReadInPieces(carried, piece, ~std::uint64_t{0}, state);
    if (state != Reader::State::Done || back != rest) std::abort();
    const std::size_t at = (std::size_t{data[1]} << 8 | data[2]) % carried.size();
    carried[at] = static_cast<char>(carried[at] ^ (1 + data[1] % 255));
    back = ReadInPieces(carried, piece, maxSize, state);
    if (state == Reader::State::Done) std::abort();
    if (std::string_view(back) != rest.substr(0, back.size())) std::abort();
  }
  return 0;
}
