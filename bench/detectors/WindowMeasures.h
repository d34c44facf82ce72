#pragma once
// The numbers the two rules of thumb look at.

#include <cstddef>
#include <string>
#include <vector>

#include "Windows.h"

namespace detectors {

// The `count` commonest words of the windows, commonest first (ties in
// alphabetical order, so the list is the same on every run).
std::vector<std::string> CommonestWords(const std::vector<const Window*>& windows, std::size_t count);

// How many of the window's words are among `words`.
double WordsAmong(const Window& window, const std::vector<std::string>& words);

// How much the lengths in words of the window's whole sentences vary: their
// standard deviation over their mean. Sentences end at '.', '!' and '?'; the
// pieces before the first end and after the last are cut off by the window
// and are not counted. A window with fewer than two whole sentences has
// sentences too long to vary little in it, and scores infinity.
double SentenceLengthSpread(const Window& window);

}  // namespace detectors
