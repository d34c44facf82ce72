#pragma once
// Text as a detector sees it: lower-cased words, and windows of a fixed
// number of words that keep the stretch of original text they came from
// (the sentence-length rule needs its full stops).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace detectors {

// One word and where it stands in the text it was read from.
struct Word {
  std::string text;  // lower-cased
  std::size_t begin = 0;
  std::size_t end = 0;  // one past its last byte
};

// The words of `text`: runs of ASCII letters, lower-cased, with apostrophes
// (' or the typographic U+2019) kept only between two letters ("don't",
// "o'clock"). Everything else, hyphens and other non-ASCII characters
// included, separates words, so "to-day" is two words.
std::vector<Word> ReadWords(std::string_view text);

struct Window {
  std::vector<std::string> words;
  std::string text;  // the original text from its first word to its last
};

// Consecutive, non-overlapping windows of `size` words; words left over at
// the end make no window.
std::vector<Window> CutIntoWindows(std::string_view text, std::size_t size);

}  // namespace detectors
