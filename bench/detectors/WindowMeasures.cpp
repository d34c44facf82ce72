/*
 * Boils a window down to one number, in two ways. CommonestWords ranks the words of a set of
 * windows, and WordsAmong counts how many words of one window are on such a list.
 * SentenceLengthSpread goes back to the window's original text, because its word list has lost the
 * stops, and counts words there with ReadWords.
 */
#include "WindowMeasures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace detectors {

std::vector<std::string> CommonestWords(const std::vector<const Window*>& windows, std::size_t count) {
  std::map<std::string, std::size_t> frequency;
  for (const Window* window : windows)
    for (const std::string& word : window->words) ++frequency[word];
  std::vector<std::pair<std::string, std::size_t>> ranked(frequency.begin(), frequency.end());
  // The map hands the words over in alphabetical order, and a stable sort by count alone keeps
  // that order among ties.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<std::string> commonest;
  for (std::size_t i = 0; i < ranked.size() && i < count; ++i) commonest.push_back(ranked[i].first);
  return commonest;
}

double WordsAmong(const Window& window, const std::vector<std::string>& words) {
  std::size_t found = 0;
  // Repeats count each time: three times "the" adds 3.
  for (const std::string& word : window.words)
    if (std::find(words.begin(), words.end(), word) != words.end()) ++found;
  return static_cast<double>(found);
}

double SentenceLengthSpread(const Window& window) {
  // Word counts of the pieces between sentence ends; pieces with no word
  // ("?!", an ellipsis) are no sentence.
  std::vector<double> pieces;
  std::size_t start = 0;
  // The index runs one past the last byte, so the text after the last stop becomes a piece as
  // well.
  for (std::size_t i = 0; i <= window.text.size(); ++i) {
    if (i < window.text.size() && window.text[i] != '.' && window.text[i] != '!' && window.text[i] != '?') continue;
    const std::size_t words = ReadWords(std::string_view(window.text).substr(start, i - start)).size();
    if (words > 0) pieces.push_back(static_cast<double>(words));
    start = i + 1;
  }
  // Drop the first and last pieces: the window cuts them.
  if (pieces.size() < 4) return std::numeric_limits<double>::infinity();
  const std::vector<double> whole(pieces.begin() + 1, pieces.end() - 1);
  double mean = 0;
  for (double n : whole) mean += n;
  mean /= static_cast<double>(whole.size());
  double variance = 0;
  for (double n : whole) variance += (n - mean) * (n - mean);
  variance /= static_cast<double>(whole.size());
  // Sentences of 4 and 8 words have mean 6 and variance 4, so they score 2 / 6, about 0.33. The
  // mean is at least 1, as wordless pieces were left out.
  return std::sqrt(variance) / mean;
}

}  // namespace detectors
