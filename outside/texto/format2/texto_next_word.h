#pragma once
// One step of the disguise: the words that may come after the words u v,
// with their frequencies, and the events that carry no bits (the end of a
// sentence, a comma), decided from the words so far.
//
// The candidates are those of the two-word context when the model has it,
// with an escape to the one-word context of v, where the two-word context's
// words no longer count (so each word has exactly one way to be coded).

#include <cstdint>

#include "texto_model.h"
#include "texto_range_coder.h"

namespace texto {

// Past kLongSentence words a sentence ends ever more readily where the model
// would end it at all; at kLongestSentence it ends wherever it stands.
inline constexpr std::uint32_t kLongSentence = 30;
inline constexpr std::uint32_t kLongestSentence = 80;

// Where the text stands: the two words before (the sentence start counts as
// a word), the number of words so far and in this sentence.
struct Place {
  std::uint32_t u = 0;
  std::uint32_t v = 0;
  std::uint64_t index = 0;
  std::uint32_t inSentence = 0;
};

// A step's symbol: its range of frequencies within the total.
struct Step {
  std::uint32_t cum;
  std::uint32_t freq;
  std::uint32_t total;
};

class NextWord {
public:
  explicit NextWord(const Model& model) : model_(model) {}

  // Whether the sentence ends after the last word.
  bool SentenceEnds(const Place& place) const;
  // Whether a comma follows the last word, the sentence going on.
  bool Comma(const Place& place) const;
  // A number from the words so far for choices that carry no bits.
  static std::uint32_t Chance(const Place& place, std::uint32_t salt);

  // Writing: the word the decoder's bits pick; each step is also given to
  // `mirror`, which tracks what a reader will have.
  template <typename Decoder>
  std::uint32_t Draw(const Place& place, Decoder& decoder, RangeEncoder& mirror) const {
    Model::List list = Context(place);
    const std::uint32_t total = list.info.total;
    const std::uint32_t t = decoder.Target(total);
    if (t < total - list.info.escape) {
      const std::uint32_t i = Find(list, t);
      return Take(decoder, mirror, {list.cum[i], list.Freq(i), total}, list.word[i]);
    }
    const std::uint32_t escapeAt = total - list.info.escape;
    Take(decoder, mirror, {escapeAt, list.info.escape, total}, 0);
    const Model::List single = model_.Single(place.v);
    const std::uint32_t reduced = std::uint32_t{single.info.total} - list.info.excluded;
    const std::uint32_t r = decoder.Target(reduced);
    // Into the full list's numbers: step over the excluded entries.
    std::uint32_t full = r;
    for (std::uint32_t k = 0; k < list.size; ++k) {
      const std::uint32_t j = list.single[k];
      if (j == model_format::kNotInSingle) continue;
      if (single.cum[j] > full) break;
      full += single.Freq(j);
    }
    const std::uint32_t i = Find(single, full);
    return Take(decoder, mirror, {single.cum[i] - (full - r), single.Freq(i), reduced}, single.word[i]);
  }

  // Reading: codes `word`; false when it cannot stand here.
  bool Encode(const Place& place, std::uint32_t word, RangeEncoder& encoder) const;

private:
  Model::List Context(const Place& place) const;
  static std::uint32_t Find(const Model::List& list, std::uint32_t target);

  template <typename Decoder>
  static std::uint32_t Take(Decoder& decoder, RangeEncoder& mirror, Step step, std::uint32_t word) {
    decoder.Consume(step.cum, step.freq, step.total);
    mirror.Encode(step.cum, step.freq, step.total);
    return word;
  }

  const Model& model_;
  // The context of the last place asked about: a step asks for it three
  // times (the end of the sentence, the comma, the next word).
  mutable std::uint32_t cachedU_ = 0xFFFFFFFFu, cachedV_ = 0xFFFFFFFFu;
  mutable Model::List cached_;
};

}  // namespace texto
