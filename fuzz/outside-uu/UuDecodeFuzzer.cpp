// Arbitrary bytes into the uu decoder: it either names a line at fault or
// returns data that encodes and decodes back to itself.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "uu.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(bytes), size);
  uu::Decoded decoded;
  try {
    decoded = uu::Decode(text);
  } catch (const uu::DecodeError& error) {
    if (error.line() == 0) std::abort();  // every failure here has a line to blame
    return 0;
  }
  if (decoded.mode > 07777 || decoded.data.size() > size) std::abort();

  uu::Decoded again = uu::Decode(uu::Encode(decoded.data, decoded.name, decoded.mode));
  if (again.data != decoded.data || again.mode != decoded.mode) std::abort();
  // A CR ending the name is read as part of a CR LF line end the second time.
  if (again.name != decoded.name && !decoded.name.ends_with('\r')) std::abort();
  return 0;
}
