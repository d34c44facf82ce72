#pragma once
// The five detectors, trained on one part of the windows and scored on the
// rest, one printed line each.

#include <cstddef>
#include <random>
#include <vector>

#include "Kind.h"
#include "Windows.h"

namespace detectors {

struct Labelled {
  const Window* window;
  Kind kind;
};

struct Split {
  std::vector<Labelled> train;
  std::vector<Labelled> test;
};

// `count` windows of each kind, chosen at random, 70% of each to train on.
Split SplitWindows(const std::vector<Window>& prose, const std::vector<Window>& disguised, std::size_t count,
                   std::mt19937_64& generator);

// Trains each detector on `split.train` and prints its accuracy on
// `split.test`, then the function words the word rule counted.
void RunDetectors(const Split& split);

// A shuffle of our own: the standard one may differ between libraries, and
// the figures must repeat everywhere for a given seed.
template <typename T>
void Shuffle(std::vector<T>& items, std::mt19937_64& generator) {
  for (std::size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[generator() % i]);
}

}  // namespace detectors
