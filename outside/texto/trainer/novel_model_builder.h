#pragma once
// Builds the third format's language model (see novel_model_format.h) from
// books read by NovelCorpus.

#include <cstdint>
#include <set>
#include <string>

#include "novel_corpus.h"

namespace texto_trainer {

struct NovelSettings {
  std::uint64_t minWordCount = 3;    // a word seen fewer times is no word of the model
  std::uint64_t minNameCount = 4;   // a name used fewer times joins no cast
  std::uint64_t minPairCount = 2;    // a context of two tokens seen fewer times is not kept
  std::uint64_t minTripleCount = 2;  // nor one of three
  std::uint64_t minFollowerCount = 2;  // in a kept context, a token seen fewer times after it is left to the level below
  std::uint64_t minSingleFollowerCount = 1;  // after one token, a token seen fewer times after it is never written
  std::uint64_t escapePercent = 100;  // the escape's weight in the lists above the first, in percent of Kneser-Ney's
  std::uint64_t singleKeepPercent = 100;  // after one token, the commonest words that make up this share are kept
};

struct NovelSummary {
  std::uint64_t tokens = 0, words = 0, names = 0, casts = 0, pairs = 0, triples = 0, entries = 0, singleEntries = 0, bytes = 0;
  std::uint64_t trainingTokens = 0;
};

std::string BuildNovelModel(const NovelCorpus& corpus, const std::set<std::string>& neverSay,
                            const NovelSettings& settings, NovelSummary& summary);

}  // namespace texto_trainer
