#pragma once
// Counts the word sequences of a corpus and writes the model file texto
// reads (layout in texto_model_format.h).

#include <cstdint>
#include <set>
#include <string>

#include "corpus_reader.h"

namespace texto_trainer {

struct Settings {
  std::uint64_t minWordCount = 5;   // rarer words stay out of the vocabulary
  std::uint64_t minNameCount = 40;  // and rarer names: a minor character's name gives a book away
  std::uint64_t minPairCount = 4;   // a two-word context needs this many continuations
  std::uint64_t floor = 2;          // a continuation of two words seen fewer times is cut
  std::uint64_t singleFloor = 1;    // the same after one word
  std::size_t topK = 4096;          // at most this many continuations per context
};

struct Summary {
  std::size_t words = 0;
  std::size_t pairs = 0;
  std::size_t entries = 0;
  std::size_t bytes = 0;
};

// The model's bytes. `neverSay` holds words the model must never write:
// they leave the vocabulary, and with them every sequence they stand in.
std::string BuildModel(const Corpus& corpus, const std::set<std::string>& neverSay, const Settings& settings,
                       Summary& summary);

}  // namespace texto_trainer
