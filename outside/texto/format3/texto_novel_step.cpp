#include "texto_novel_step.h"

#include <algorithm>
#include <string_view>

namespace texto {

namespace {

namespace nf = novel_format;

std::uint64_t Mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// The words after which the books open a quotation past a comma ("she
// said, "), and never close one.
constexpr std::string_view kSpeechWords[] = {
    "added",    "adding",   "answered", "asked",    "began",    "called",    "continued",
    "cried",    "exclaimed", "muttered", "murmured", "observed", "rejoined", "remarked",
    "repeated", "replied",  "resumed",  "returned", "said",     "say",       "saying",
    "says",     "shouted",  "thought",  "tone",     "voice",    "whispered", "words",
};

}  // namespace

NovelStep::NovelStep(const NovelModel& model, Punctuation punctuation) : model_(model), punctuation_(punctuation) {
  for (std::string_view word : kSpeechWords)
    if (auto token = model.Find(word); token && *token < model.FirstSlot()) speech_.push_back(*token);
  std::sort(speech_.begin(), speech_.end());
}

bool NovelStep::SpeechWord(std::uint32_t token) const {
  return std::binary_search(speech_.begin(), speech_.end(), token);
}

// Whether a quotation mark may stand after `lastMark` (kMarks: after a
// word): one that closes a quotation follows a sentence's end, a comma, a
// dash or a word; one that opens it follows a sentence's end, a paragraph's,
// a comma, a colon or a dash ("Come," she said, "and see."). With the
// dialogue rules, see Punctuation.
bool NovelStep::QuoteFits(const NovelPlace& place, std::uint32_t lastMark, std::uint64_t chance) const {
  const bool closes = place.quoteOpen;
  const bool afterEndCommaOrDash = nf::EndsSentence(lastMark) || lastMark == nf::kComma || lastMark == nf::kDash;
  const bool fits = closes ? afterEndCommaOrDash || lastMark == nf::kMarks
                           : afterEndCommaOrDash || lastMark == nf::kParagraph || lastMark == nf::kColon;
  if (!fits || punctuation_ == Punctuation::kFirst) return fits;
  if (!closes && (lastMark == nf::kQuestion || lastMark == nf::kExclamation)) return false;
  if (!closes && lastMark == nf::kStop && ((chance >> 2) & 1)) return false;
  if (lastMark == nf::kComma) {
    // Before the comma: a word that announces speech, or one right after it ("said he, ").
    const bool word = place.u < model_.FirstMark();
    const bool announced = word && (SpeechWord(place.u) || (place.t < model_.FirstMark() && SpeechWord(place.t)));
    return closes != announced;
  }
  return true;
}

NovelPlace NovelStep::Start() const {
  const std::uint32_t paragraph = model_.Mark(nf::kParagraph);
  NovelPlace place;
  place.t = place.u = place.v = paragraph;
  place.marksInRow = 1;
  return place;
}

NovelPlace NovelStep::After(const NovelPlace& place, std::uint32_t token) const {
  NovelPlace next{place.u, place.v, token, place.index + 1, place.inSentence, place.marksInRow, place.quoteOpen};
  if (token < model_.FirstMark()) {
    ++next.inSentence;
    next.marksInRow = 0;
  } else {
    ++next.marksInRow;
    const std::uint32_t mark = token - model_.FirstMark();
    if (nf::EndsSentence(mark) || mark == nf::kParagraph) next.inSentence = 0;
    if (mark == nf::kQuote) next.quoteOpen = !place.quoteOpen;
    if (mark == nf::kParagraph) next.quoteOpen = false;
  }
  return next;
}

void NovelStep::Levels(const NovelPlace& place) {
  if (place.t == cachedT_ && place.u == cachedU_ && place.v == cachedV_) return;
  levelCount_ = 0;
  if (auto triple = model_.Triple(place.t, place.u, place.v)) levels_[levelCount_++] = *triple;
  if (auto pair = model_.Pair(place.u, place.v)) levels_[levelCount_++] = *pair;
  levels_[levelCount_++] = model_.Single(place.v);
  cachedT_ = place.t;
  cachedU_ = place.u;
  cachedV_ = place.v;
}

NovelStep::Level NovelStep::Measure(int k) const {
  const NovelModel::List& list = levels_[k];
  std::uint32_t words = list.info.words;
  if (k > 0) {
    const NovelModel::List& above = levels_[k - 1];
    for (std::uint32_t j = 0; j < above.wordEntries; ++j) words -= list.Freq(above.below[j]);
  }
  const std::uint32_t escape = k + 1 < levelCount_ ? list.info.escape : 0;
  return {words, words + escape};
}

std::uint32_t NovelStep::FindWord(const NovelModel::List& list, std::uint32_t target) {
  // The last word entry whose cumulative frequency is at most the target.
  const std::uint16_t* at = std::upper_bound(list.cum, list.cum + list.wordEntries, target);
  return static_cast<std::uint32_t>(at - list.cum) - 1;
}

std::optional<std::uint32_t> NovelStep::MarkNext(const NovelPlace& place) {
  Levels(place);
  const std::uint32_t firstMark = model_.FirstMark();
  const std::uint32_t last = place.v;
  const bool afterMark = last >= firstMark;
  const std::uint32_t lastMark = afterMark ? last - firstMark : nf::kMarks;
  std::uint64_t chance = Mix(Mix(std::uint64_t{place.t} << 32 | std::uint64_t{place.u} << 16 | place.v) ^ place.index);
  std::optional<std::uint32_t> mark;
  // As with words, a level below counts only the marks the levels above did
  // not list: they had their say there.
  std::uint32_t listedAbove = 0;  // bit m: mark m was listed above
  // The model learnt its questions and cries from dialogue and narrative
  // alike, where the books ask and cry out four times as often inside a
  // quotation as outside: the dialogue rules weigh them by where they stand.
  const bool dialogue = punctuation_ == Punctuation::kDialogue;
  auto weighed = [&](const NovelModel::List& list, std::uint32_t i) {
    const std::uint32_t m = list.token[i] - firstMark;
    const std::uint32_t freq = list.Freq(i);
    if (!dialogue || (m != nf::kQuestion && m != nf::kExclamation)) return freq;
    return place.quoteOpen ? freq * 3 / 2 : (freq * 3 + 7) / 8;
  };
  for (int k = 0; k < levelCount_; ++k) {
    const NovelModel::List& list = levels_[k];
    const std::uint32_t escape = k + 1 < levelCount_ ? list.info.escape : 0;
    std::uint32_t marks = 0;
    for (std::uint32_t i = list.wordEntries; i < list.size; ++i)
      if (!(listedAbove >> (list.token[i] - firstMark) & 1)) marks += weighed(list, i);
    // The first rules counted a level's words whole; the dialogue rules, like
    // the words' coding, leave out those the levels above listed.
    const std::uint32_t words = dialogue ? Measure(k).words : std::uint32_t{list.info.words};
    const std::uint32_t total = words + marks + escape;
    const auto x = static_cast<std::uint32_t>((chance >> 16) % total);
    chance = Mix(chance);
    if (x < words) break;
    if (x < words + marks) {
      std::uint32_t at = words;
      for (std::uint32_t i = list.wordEntries; i < list.size; ++i) {
        if (listedAbove >> (list.token[i] - firstMark) & 1) continue;
        at += weighed(list, i);
        if (x < at) {
          mark = list.token[i];
          break;
        }
      }
      break;
    }
    for (std::uint32_t i = list.wordEntries; i < list.size; ++i) listedAbove |= 1u << (list.token[i] - firstMark);
  }
  if (place.index == 0 && !mark) return std::nullopt;
  if (mark) {
    const std::uint32_t m = *mark - firstMark;
    // No mark twice in a row, no more than three together, paragraphs only
    // after a sentence has ended, and nothing but a word at the very start
    // or after a quotation mark that opens.
    const bool afterEnd = nf::EndsSentence(lastMark) || (lastMark == nf::kQuote && place.inSentence == 0);
    const bool quoteOpened = lastMark == nf::kQuote && place.quoteOpen;
    // (With the dialogue rules a new paragraph may open a quotation after any marks.)
    const bool crowded = place.marksInRow >= 3 && !(dialogue && lastMark == nf::kParagraph && m == nf::kQuote);
    if (m == lastMark || crowded || place.index == 0 || quoteOpened) mark.reset();
    else if (m == nf::kParagraph && !afterEnd) mark.reset();
    else if (m != nf::kQuote && m != nf::kParagraph && afterEnd) mark.reset();
    else if (m != nf::kQuote && m != nf::kParagraph && afterMark && place.inSentence == 0) mark.reset();
    else if (m == nf::kQuote && !QuoteFits(place, lastMark, chance)) mark.reset();
    // The books that teach the model use colons twice as often as most.
    else if (m == nf::kColon && (chance & 1)) mark.reset();
    // A quotation the paragraph would end closes first, so that what
    // follows knows it was closed (a paragraph comes only after a sentence's
    // end, where a quotation may always close).
    if (mark && m == nf::kParagraph && place.quoteOpen && dialogue) mark = model_.Mark(nf::kQuote);
  }
  // The model learnt where paragraphs end from narrative and dialogue alike;
  // with the dialogue rules they end as often as the books' do after a
  // narrative sentence (a quarter of them) and after a quotation closed at
  // a sentence's end (three quarters).
  if (!mark && dialogue && place.index > 0 && !place.quoteOpen) {
    const bool closedAtEnd = lastMark == nf::kQuote && place.inSentence == 0;
    const auto draw = (chance >> 4) % 8;
    if ((closedAtEnd && draw < 3) || (nf::EndsSentence(lastMark) && draw < 1)) return model_.Mark(nf::kParagraph);
  }
  // Past kLongSentence words a sentence ends ever more readily, and at
  // kLongestSentence it ends wherever it stands.
  if (!mark && !afterMark && place.inSentence > kLongSentence &&
      (place.inSentence >= kLongestSentence || (chance >> 8) % 64 < place.inSentence - kLongSentence))
    return model_.Mark(nf::kStop);
  return mark;
}

bool NovelStep::EncodeWord(const NovelPlace& place, std::uint32_t word, RangeEncoder& encoder) {
  Levels(place);
  for (int k = 0; k < levelCount_; ++k) {
    const NovelModel::List& list = levels_[k];
    const Level lv = Measure(k);
    const std::uint32_t i = list.IndexOfWord(word);
    if (i < list.wordEntries) {
      std::uint32_t before = 0;
      if (k > 0) {
        const NovelModel::List& above = levels_[k - 1];
        for (std::uint32_t j = 0; j < above.wordEntries && above.below[j] < i; ++j) before += list.Freq(above.below[j]);
      }
      encoder.Encode(list.cum[i] - before, list.Freq(i), lv.total);
      return true;
    }
    if (lv.total == lv.words) return false;
    encoder.Encode(lv.words, lv.total - lv.words, lv.total);
  }
  return false;
}

}  // namespace texto
