// Any bytes disguise into text that reveals to exactly those bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "texto.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (texto::Reveal(texto::Disguise(bytes)) != bytes) std::abort();
  return 0;
}
