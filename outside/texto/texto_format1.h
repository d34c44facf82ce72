#pragma once
// The first format of the disguise: sixteen sentence shapes whose words are
// drawn evenly from fixed lists. Texts written so still reveal.

#include <cstdint>
#include <string>
#include <string_view>

#include "texto.h"

namespace texto::format1 {

std::string Disguise(std::string_view data);

// As texto::Reveal, for texts of the first format only.
std::string Reveal(std::string_view text, std::uint64_t maxSize, RevealNotes* notes = nullptr);

}  // namespace texto::format1
