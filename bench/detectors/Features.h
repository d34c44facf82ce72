#pragma once
// What the naive Bayes detectors count in a window.

#include <string>
#include <vector>

#include "Windows.h"

namespace detectors {

// The window's words.
std::vector<std::string> WordUnigrams(const Window& window);

// Each word with the one after it, "of the".
std::vector<std::string> WordPairs(const Window& window);

// Every three characters of the window's words joined by single spaces, with
// a space before the first word and after the last, so word starts and ends
// are counted too.
std::vector<std::string> CharacterTrigrams(const Window& window);

}  // namespace detectors
