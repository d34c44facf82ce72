#include "Features.h"

namespace detectors {

std::vector<std::string> WordUnigrams(const Window& window) { return window.words; }

std::vector<std::string> WordPairs(const Window& window) {
  std::vector<std::string> pairs;
  for (std::size_t i = 0; i + 1 < window.words.size(); ++i) pairs.push_back(window.words[i] + ' ' + window.words[i + 1]);
  return pairs;
}

std::vector<std::string> CharacterTrigrams(const Window& window) {
  std::string joined = " ";
  for (const std::string& word : window.words) joined += word + ' ';
  std::vector<std::string> trigrams;
  for (std::size_t i = 0; i + 3 <= joined.size(); ++i) trigrams.push_back(joined.substr(i, 3));
  return trigrams;
}

}  // namespace detectors
