/*
 * Splits text into words and groups these into windows of equal size. ReadWords passes over the
 * bytes once and notes where each word lies; CutIntoWindows uses those offsets to copy the
 * matching stretch of original text, capitals and punctuation included.
 */
#include "Windows.h"

namespace detectors {
namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The length of the apostrophe at `at`, or 0 when there is none.
std::size_t ApostropheAt(std::string_view text, std::size_t at) {
  if (text[at] == '\'') return 1;
  if (text.substr(at, 3) == "\xE2\x80\x99") return 3;
  return 0;
}

}  // namespace

std::vector<Word> ReadWords(std::string_view text) {
  std::vector<Word> words;
  std::size_t at = 0;
  while (at < text.size()) {
    if (!IsLetter(text[at])) {
      ++at;
      continue;
    }
    Word word;
    word.begin = at;
    for (;;) {
      while (at < text.size() && IsLetter(text[at])) word.text += Lower(text[at++]);
      if (at >= text.size()) break;
      const std::size_t apostrophe = ApostropheAt(text, at);
      // In "dogs' tails" no letter follows the apostrophe, so the word ends as "dogs" and the
      // outer loop steps over the mark.
      if (apostrophe == 0 || at + apostrophe >= text.size() || !IsLetter(text[at + apostrophe])) break;
      // Both apostrophes are stored as the plain one, so either spelling of "don't" gives the same
      // word.
      word.text += '\'';
      at += apostrophe;
    }
    word.end = at;
    words.push_back(std::move(word));
  }
  return words;
}

std::vector<Window> CutIntoWindows(std::string_view text, std::size_t size) {
  const std::vector<Word> words = ReadWords(text);
  std::vector<Window> windows;
  // A size of 0 would never advance, hence the first test. Five words at size 2 give windows at 0
  // and 2; the fifth is dropped.
  for (std::size_t first = 0; size > 0 && first + size <= words.size(); first += size) {
    Window window;
    for (std::size_t i = first; i < first + size; ++i) window.words.push_back(words[i].text);
    const std::size_t begin = words[first].begin;
    window.text = std::string(text.substr(begin, words[first + size - 1].end - begin));
    windows.push_back(std::move(window));
  }
  return windows;
}

}  // namespace detectors
