#include "texto.h"

#include "texto_format1.h"
#include "texto_format2.h"
#include "texto_format3.h"

namespace texto {

namespace {

std::string RevealBeforeCurrent(std::string_view text, std::uint64_t maxSize, RevealNotes* notes) {
  try {
    return format2::Reveal(text, maxSize, Model::English(), notes);
  } catch (const RevealError& e) {
    if (e.kind() != RevealError::Kind::NotDisguised) throw;
  }
  return format1::Reveal(text, maxSize, notes);
}

std::string RevealEither(std::string_view text, std::uint64_t maxSize, RevealNotes* notes) {
  try {
    return format3::Reveal(text, maxSize, NovelModel::Novels(), notes);
  } catch (const RevealError& e) {
    if (e.kind() != RevealError::Kind::NotDisguised) throw;
  }
  return RevealBeforeCurrent(text, maxSize, notes);
}

}  // namespace

std::string Disguise(std::string_view data) { return format3::Disguise(data); }

std::string Reveal(std::string_view text, std::uint64_t maxSize) { return RevealEither(text, maxSize, nullptr); }

std::string Reveal(std::string_view text, std::uint64_t maxSize, RevealNotes& notes) {
  notes = RevealNotes{};
  return RevealEither(text, maxSize, &notes);
}

std::string RevealOlder(std::string_view text, std::uint64_t maxSize, RevealNotes& notes) {
  notes = RevealNotes{};
  return RevealBeforeCurrent(text, maxSize, &notes);
}

}  // namespace texto
