// Any text: Reveal either refuses it with a RevealError or gives back data
// that disguises and reveals to the same bytes again. No crash, no other
// exception.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "texto.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string revealed;
  try {
    revealed = texto::Reveal(text);
  } catch (const texto::RevealError&) {
    return 0;
  }
  if (texto::Reveal(texto::Disguise(revealed)) != revealed) std::abort();
  return 0;
}
