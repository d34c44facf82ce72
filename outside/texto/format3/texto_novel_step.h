#pragma once
// One step of the third format: after the tokens so far, either a mark
// (chosen from the model's odds by a number drawn from the tokens so far,
// carrying no bits) or a word (chosen by the data's bits through the range
// coder). A word is coded in the longest context the model has for the
// tokens so far; an escape steps down a level, where the tokens of the
// level above no longer count, so each word has exactly one way to be coded.

#include <cstdint>
#include <optional>
#include <vector>

#include "novel_model.h"
#include "texto_range_coder.h"

namespace texto {

// The rules that place the marks. Both writer and reader must use the ones
// a text was written with: its header says which (texto_chunks.h's flags).
//   kFirst     as first written.
//   kDialogue  dialogue as the books write it: no quotation opens after a
//              question or exclamation mark, and half as many after a full
//              stop inside a paragraph; after a comma one opens only where
//              speech was just announced ("she said, ") and closes only
//              where it was not; a quotation a paragraph would end closes
//              first, and the next paragraph may open one after any marks;
//              paragraphs end as often as the books' after a narrative
//              sentence and after a closing quotation; questions and cries
//              weigh more inside a quotation than outside; and a level's
//              words count without those the levels above listed.
//              See MarkNext.
enum class Punctuation : std::uint8_t { kFirst, kDialogue };

// Where the text stands: its last three tokens, how many tokens and words
// so far, and what the marks since the last word allow next.
struct NovelPlace {
  std::uint32_t t = 0, u = 0, v = 0;
  std::uint64_t index = 0;         // tokens so far
  std::uint32_t inSentence = 0;    // words in the sentence so far
  std::uint32_t marksInRow = 0;    // marks since the last word
  bool quoteOpen = false;          // inside a quotation
};

class NovelStep {
public:
  // Past kLongSentence words a sentence ends ever more readily; at
  // kLongestSentence it ends at the next word's place.
  static constexpr std::uint32_t kLongSentence = 40;
  static constexpr std::uint32_t kLongestSentence = 70;

  NovelStep(const NovelModel& model, Punctuation punctuation);
  void SetPunctuation(Punctuation punctuation) { punctuation_ = punctuation; }

  // The place at the start of a text.
  NovelPlace Start() const;
  // The place after `token`.
  NovelPlace After(const NovelPlace& place, std::uint32_t token) const;

  // The mark that comes next, or none: a word comes next.
  std::optional<std::uint32_t> MarkNext(const NovelPlace& place);

  // Writing: the word the decoder's bits pick, each step also given to
  // `mirror`, which tracks what a reader will have.
  template <typename Decoder>
  std::uint32_t DrawWord(const NovelPlace& place, Decoder& decoder, RangeEncoder& mirror) {
    Levels(place);
    for (int k = 0; k < levelCount_; ++k) {
      const Level lv = Measure(k);
      const std::uint32_t target = decoder.Target(lv.total);
      if (target < lv.words) {
        const NovelModel::List& list = levels_[k];
        std::uint32_t full = target;
        if (k > 0) {
          const NovelModel::List& above = levels_[k - 1];
          for (std::uint32_t j = 0; j < above.wordEntries; ++j) {
            const std::uint32_t b = above.below[j];
            if (list.cum[b] > full) break;
            full += list.Freq(b);
          }
        }
        const std::uint32_t i = FindWord(list, full);
        const std::uint32_t cum = list.cum[i] - (full - target);
        decoder.Consume(cum, list.Freq(i), lv.total);
        mirror.Encode(cum, list.Freq(i), lv.total);
        return list.token[i];
      }
      decoder.Consume(lv.words, lv.total - lv.words, lv.total);
      mirror.Encode(lv.words, lv.total - lv.words, lv.total);
    }
    return 0;  // not reached: the lowest level has no escape
  }

  // Reading: codes `word`; false when it cannot stand here.
  bool EncodeWord(const NovelPlace& place, std::uint32_t word, RangeEncoder& encoder);

private:
  struct Level {
    std::uint32_t words;  // the words' frequency less the level above's
    std::uint32_t total;  // and the escape's
  };
  void Levels(const NovelPlace& place);
  Level Measure(int k) const;
  static std::uint32_t FindWord(const NovelModel::List& list, std::uint32_t target);
  bool QuoteFits(const NovelPlace& place, std::uint32_t lastMark, std::uint64_t chance) const;
  bool SpeechWord(std::uint32_t token) const;

  const NovelModel& model_;
  Punctuation punctuation_;
  std::vector<std::uint32_t> speech_;  // the words that announce speech, ascending
  NovelModel::List levels_[3];
  int levelCount_ = 0;
  std::uint32_t cachedT_ = 0xFFFFFFFFu, cachedU_ = 0xFFFFFFFFu, cachedV_ = 0xFFFFFFFFu;
};

}  // namespace texto
