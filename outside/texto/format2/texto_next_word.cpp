/*
 * Settles each step of the text from the model and the Place alone, so a writer and a reader
 * passing the same Places get the same answers. Sentence ends and commas come from a hash held
 * against the model's odds; only words go through the range coder. Encode is the reading side of
 * Draw and must code the same ranges in the same order.
 */
#include "texto_next_word.h"

#include <algorithm>
#include <optional>

namespace texto {

namespace {

std::uint64_t Mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

// Keeps the top 16 bits, 0 to 65535, to compare with odds out of 65536; the salt separates the
// questions asked at one place.
std::uint32_t NextWord::Chance(const Place& place, std::uint32_t salt) {
  const std::uint64_t words = std::uint64_t{place.u} << 32 | place.v;
  return static_cast<std::uint32_t>(Mix(Mix(words ^ salt) ^ place.index) >> 48);
}

Model::List NextWord::Context(const Place& place) const {
  if (place.u == cachedU_ && place.v == cachedV_) return cached_;
  std::optional<Model::List> pair;
  if (place.v != model_.SentenceStart()) pair = model_.Pair(place.u, place.v);
  cached_ = pair ? *pair : model_.Single(place.v);
  cachedU_ = place.u;
  cachedV_ = place.v;
  return cached_;
}

bool NextWord::SentenceEnds(const Place& place) const {
  if (place.v == model_.SentenceStart()) return false;
  // An empty list offers no word to go on with, so the sentence must end here whatever the odds.
  if (model_.Single(place.v).size == 0 || place.inSentence >= kLongestSentence) return true;
  std::uint32_t odds = Context(place).info.sentenceEnd;
  // Whole-number division: odds of 1000 stay 1000 at 31 words, double at 32 and reach 6000 at 40,
  // while odds of 0 stay 0.
  if (place.inSentence > kLongSentence) odds *= 1 + (place.inSentence - kLongSentence) / 2;
  return Chance(place, 1) < odds;
}

bool NextWord::Comma(const Place& place) const {
  if (place.v == model_.SentenceStart()) return false;
  return Chance(place, 2) < Context(place).info.comma;
}

std::uint32_t NextWord::Find(const Model::List& list, std::uint32_t target) {
  // The last entry whose cumulative frequency is at most the target.
  const std::uint16_t* after = std::upper_bound(list.cum, list.cum + list.size, target);
  return static_cast<std::uint32_t>(after - list.cum) - 1;
}

bool NextWord::Encode(const Place& place, std::uint32_t word, RangeEncoder& encoder) const {
  Model::List list = Context(place);
  const std::uint32_t total = list.info.total;
  const std::uint32_t i = list.IndexOf(word);
  if (i < list.size) {
    encoder.Encode(list.cum[i], list.Freq(i), total);
    return true;
  }
  if (list.info.escape == 0) return false;
  const Model::List single = model_.Single(place.v);
  const std::uint32_t j = single.IndexOf(word);
  if (j == single.size) return false;
  // Both refusals come before this, so a false result leaves the encoder untouched.
  encoder.Encode(total - list.info.escape, list.info.escape, total);
  // Closes the gaps left by excluded words: with one-word frequencies 4, 6 and 5 and the middle
  // word excluded, the last word codes as 4 to 8 of 9 instead of 10 to 14 of 15.
  std::uint32_t before = 0;
  for (std::uint32_t k = 0; k < list.size && list.word[k] < word; ++k) {
    const std::uint32_t e = list.single[k];
    if (e != model_format::kNotInSingle) before += single.Freq(e);
  }
  encoder.Encode(single.cum[j] - before, single.Freq(j), std::uint32_t{single.info.total} - list.info.excluded);
  return true;
}

}  // namespace texto
