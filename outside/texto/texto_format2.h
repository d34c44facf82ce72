#pragma once
// The second format of the disguise: words drawn from a language model of
// English by a range coder steered by the data (see texto_next_word.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "texto.h"
#include "texto_model.h"

namespace texto::format2 {

std::string Disguise(std::string_view data, const Model& model = Model::English());

// As texto::Reveal, for texts of the second format only.
std::string Reveal(std::string_view text, std::uint64_t maxSize, const Model& model = Model::English());

}  // namespace texto::format2
