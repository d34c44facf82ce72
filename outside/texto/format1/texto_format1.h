#pragma once
// The first format of the disguise: sixteen sentence shapes whose words are
// drawn evenly from fixed lists. Texts written so still reveal.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "texto.h"
#include "texto_line_starts.h"
#include "texto_start_probe.h"

namespace texto::format1 {

std::string Disguise(std::string_view data);

// How many words from a line start must fit their sentence shapes, and end
// sentences where the text's own stops do, before a failure to read is
// blamed on damage rather than on the start: two sentences.
inline constexpr std::size_t kCertainWords = 20;

// As texto::Reveal, for texts of the first format only.
std::string Reveal(std::string_view text, std::uint64_t maxSize, RevealNotes* notes = nullptr);

// Goes on with `search` through `text`, a window of a longer text.
void Search(std::string_view text, TextWindow window, std::uint64_t maxSize, OlderSearch& search);

// How far a reading from each line start of `text` gets, as
// format2::ProbeStarts does for the second format.
std::vector<StartProbe> ProbeStarts(std::string_view text, std::uint32_t cap);

}  // namespace texto::format1
