#include "texto.h"

#include "texto_format1.h"
#include "texto_format2.h"

namespace texto {

std::string Disguise(std::string_view data) { return format2::Disguise(data); }

std::string Reveal(std::string_view text, std::uint64_t maxSize) {
  try {
    return format2::Reveal(text, maxSize);
  } catch (const RevealError& e) {
    if (e.kind() != RevealError::Kind::NotDisguised) throw;
  }
  return format1::Reveal(text, maxSize);
}

}  // namespace texto
