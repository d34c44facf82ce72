// Any text: Reveal either refuses it with a RevealError or gives back data
// that disguises and reveals to the same bytes again. No crash, no other
// exception. A sealed text is opened with the passphrase its seeds were
// sealed with (texto_reveal-seeds/sealed-*.txt).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "texto.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  static const texto::Passphrase passphrase("fuzzing passphrase");
  std::string revealed;
  try {
    revealed = texto::Reveal(text);
  } catch (const texto::RevealError& e) {
    if (e.kind() != texto::RevealError::Kind::Sealed) return 0;
    try {
      texto::RevealNotes notes;
      revealed = texto::Reveal(text, texto::kDefaultMaxSize, notes, &passphrase);
    } catch (const texto::RevealError&) {
      return 0;
    }
  }
  if (texto::Reveal(texto::Disguise(revealed)) != revealed) std::abort();
  return 0;
}
