#pragma once
// The second format of the disguise: words drawn from a language model of
// English by a range coder steered by the data (see texto_next_word.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "texto.h"
#include "texto_line_starts.h"
#include "texto_start_probe.h"
#include "texto_model.h"

namespace texto::format2 {

std::string Disguise(std::string_view data, const Model& model = Model::English());

// How many words from a line start must fit where they stand, and end their
// sentences where the text's own full stops and question marks do, before
// the start counts as certainly disguised text. Only a certain start is ever
// called damaged, incomplete, too large or of a newer format; any other start
// that does not read through to a matching checksum is ordinary text.
inline constexpr std::uint32_t kCertainWords = 60;

// As texto::Reveal, for texts of the second format only.
std::string Reveal(std::string_view text, std::uint64_t maxSize, const Model& model = Model::English(),
                   RevealNotes* notes = nullptr);

// Goes on with `search` through `text`, a window of a longer text.
void Search(std::string_view text, TextWindow window, std::uint64_t maxSize, OlderSearch& search,
            const Model& model = Model::English());
// What to tell the user where `search` found nothing and no error.
[[noreturn]] void NothingFound(const OlderSearch& search);

// How far a reading from each line start of `text` gets, up to `cap` words:
// for measuring how often ordinary prose passes for the start of a text.
std::vector<StartProbe> ProbeStarts(std::string_view text, std::uint32_t cap, const Model& model = Model::English());

}  // namespace texto::format2
