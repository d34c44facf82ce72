// Arbitrary bytes into the uu decoder: it either names a line at fault or
// returns data that encodes and decodes back to itself; handed over in
// pieces, as the tools read, it comes to the same result.

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "uu.h"

namespace {

// The whole text's result as one string: the data or the line and error.
std::string Verdict(const uu::Decoded* decoded, const uu::DecodeError* error) {
  if (error) return "line " + std::to_string(error->line()) + ": " + error->what();
  return "ok " + decoded->name + " " + std::to_string(decoded->mode) + " " + decoded->data;
}

// Decodes `text` handed over `piece` bytes at a time, the unread rest of each
// step given again with the next piece behind it.
std::string VerdictInPieces(std::string_view text, std::size_t piece) {
  uu::Decoder decoder;
  uu::Decoded decoded;
  std::string held;
  std::size_t given = 0;
  try {
    while (!decoder.finished()) {
      held += text.substr(given, piece);
      given = std::min(text.size(), given + piece);
      std::string out(uu::Decoder::DecodedRoom(held.size()), '\0');
      uu::Decoder::Step step = decoder.Read(held, given == text.size(), out.data());
      if (step.used > held.size() || step.produced > out.size()) std::abort();
      decoded.data.append(out, 0, step.produced);
      held.erase(0, step.used);
    }
  } catch (const uu::DecodeError& error) {
    return Verdict(nullptr, &error);
  }
  decoded.name = decoder.name();
  decoded.mode = decoder.mode();
  return Verdict(&decoded, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const std::size_t piece = size == 0 ? 1 : bytes[0] % 97 + 1;
  uu::Decoded decoded;
  try {
    decoded = uu::Decode(text);
  } catch (const uu::DecodeError& error) {
    if (error.line() == 0) std::abort();  // every failure here has a line to blame
    if (VerdictInPieces(text, piece) != Verdict(nullptr, &error)) std::abort();
    return 0;
  }
  if (decoded.mode > 07777 || decoded.data.size() > size) std::abort();
  if (VerdictInPieces(text, piece) != Verdict(&decoded, nullptr)) std::abort();

  uu::Decoded again = uu::Decode(uu::Encode(decoded.data, decoded.name, decoded.mode));
  if (again.data != decoded.data || again.mode != decoded.mode) std::abort();
  // A CR ending the name is read as part of a CR LF line end the second time.
  if (again.name != decoded.name && !decoded.name.ends_with('\r')) std::abort();
  return 0;
}
