/*
 * Turns a corpus into the bytes of a model: a vocabulary, and for contexts of one and of two words
 * the list of words that may follow, with integer frequencies. BuildModel picks and renumbers the
 * words, writes each sentence out as packed keys, counts those, and then walks the sorted counts
 * with Gather, Cut and Quantise. The one-word lists must be built before the two-word lists, which
 * store positions and sums taken from them. Writer lays the arrays out behind a header that is
 * filled in last.
 */
#include "model_builder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "run_counts.h"
#include "texto_model_format.h"

namespace texto_trainer {

namespace {

namespace mf = texto::model_format;

constexpr std::uint64_t kTarget = 1u << 15;  // a list's frequencies sum to about this

// Keys of (u, v, w) with 20 bits each.
constexpr std::uint64_t Key(std::uint64_t u, std::uint64_t v, std::uint64_t w) { return u << 40 | v << 20 | w; }

// A share as a fraction of 65536: 1 of 4 gives 16384. The whole would give 65536, which does not
// fit 16 bits, so it is held at 65535.
std::uint16_t Odds(std::uint64_t part, std::uint64_t whole) {
  if (whole == 0) return 0;
  return static_cast<std::uint16_t>(std::min<std::uint64_t>(65535, part * 65536 / whole));
}

// Integer frequencies, each at least 1, in proportion to the counts.
std::vector<std::uint16_t> Quantise(const std::vector<std::uint64_t>& counts) {
  // Counts {3, 1} sum to 4 and become 24576 and 8192.
  std::uint64_t sum = 0;
  for (auto c : counts) sum += c;
  std::vector<std::uint16_t> out;
  std::uint64_t total = 0;
  for (auto c : counts) {
    // Division rounds down, so counts {100000, 1} would give 32767 and 0; the floor of 1 keeps the
    // rare word possible.
    std::uint64_t f = std::max<std::uint64_t>(1, c * kTarget / sum);
    out.push_back(static_cast<std::uint16_t>(f));
    total += f;
  }
  // Totals and running sums are stored in 16 bits. Rounding up adds at most 1 per item, so 4096
  // continuations and an escape stay within 32768 + 4097 = 36865; a much larger topK could reach
  // this limit.
  if (total >= 65536) throw std::runtime_error("a context's frequencies overflow");
  return out;
}

struct Continuation {
  std::uint32_t word;
  std::uint64_t count;
};

// What followed one context: the words with their counts, how often the
// sentence ended there instead, and how often a word followed.
struct Followers {
  std::vector<Continuation> words;
  std::uint64_t ends = 0;
  std::uint64_t seen = 0;
};

// The followers of `context` in `counts` (sorted; the context in the key's
// bits above the last word's 20), from `at` on; `at` is left past them.
Followers Gather(const std::vector<Counted>& counts, std::size_t& at, std::uint64_t context, std::uint32_t end) {
  // Callers must ask for contexts in ascending order, since the position only moves forward. A
  // context without keys gives an empty result and leaves the position where it was.
  Followers f;
  for (; at < counts.size() && (counts[at].key >> 20) == context; ++at) {
    const auto w = static_cast<std::uint32_t>(counts[at].key & 0xFFFFF);
    // Ends are kept out of `seen`, so ends + seen is how often the context occurred with a known
    // outcome.
    if (w == end) {
      f.ends = counts[at].count;
    } else {
      f.words.push_back({w, counts[at].count});
      f.seen += counts[at].count;
    }
  }
  return f;
}

// Cut by floor and top-k, then sorted by word.
std::vector<Continuation> Cut(std::vector<Continuation> all, std::uint64_t floor, const Settings& settings,
                              bool keepSomething) {
  std::vector<Continuation> kept;
  for (const auto& c : all)
    if (c.count >= floor) kept.push_back(c);
  // When the floor removes everything, the whole list comes back, though top-k still applies to
  // it.
  if (kept.empty() && keepSomething) kept = all;
  // Equal counts are ordered by word, so which ones survive top-k does not depend on the sort's
  // handling of ties.
  std::sort(kept.begin(), kept.end(), [](const Continuation& a, const Continuation& b) {
    return a.count != b.count ? a.count > b.count : a.word < b.word;
  });
  if (kept.size() > settings.topK) kept.resize(settings.topK);
  // BuildModel searches these lists by word with binary searches, so this order must hold.
  std::sort(kept.begin(), kept.end(), [](const Continuation& a, const Continuation& b) { return a.word < b.word; });
  return kept;
}

// Sections are appended as raw memory, in the byte order of the machine that runs the trainer,
// each starting at a multiple of 4. The string begins with zero bytes the size of the header, so
// offsets count from the start of the file.
class Writer {
public:
  template <typename T>
  std::uint32_t Section(const std::vector<T>& items) {
    while (bytes_.size() % 4) bytes_.push_back('\0');
    auto offset = static_cast<std::uint32_t>(bytes_.size());
    const char* data = reinterpret_cast<const char*>(items.data());
    bytes_.append(data, items.size() * sizeof(T));
    return offset;
  }
  std::string& bytes() { return bytes_; }

private:
  std::string bytes_ = std::string(sizeof(mf::Header), '\0');
};

}  // namespace

std::string BuildModel(const Corpus& corpus, const std::set<std::string>& neverSay, const Settings& settings,
                       Summary& summary) {
  // The vocabulary, in alphabetical order.
  std::vector<std::pair<std::string, std::uint32_t>> chosen;
  for (std::uint32_t n = 0; n < corpus.words().size(); ++n) {
    const std::string& word = corpus.words()[n];
    const WordFacts& facts = corpus.facts()[n];
    if (facts.count < settings.minWordCount || neverSay.count(word) || word.size() > 24) continue;
    // A word written more often with a capital than without inside sentences is taken for a name
    // and needs the higher count.
    if (facts.capitalInside > facts.lowerInside && facts.count < settings.minNameCount) continue;
    if (word.size() == 1 && word != "a" && word != "i" && word != "o") continue;
    // Dialect clippings ("th'", "'em") read as misprints without their
    // apostrophes.
    if (word.find_first_of("aeiouy") == std::string::npos && !Corpus::IsAbbreviation(word)) continue;
    // These clippings hold a vowel, so the test above lets them through.
    if (word == "em" || word == "im" || word == "ud" || word == "ave") continue;
    chosen.emplace_back(word, n);
  }
  std::sort(chosen.begin(), chosen.end());
  const std::uint32_t words = static_cast<std::uint32_t>(chosen.size());
  // Word ids are stored in 16 bits and two of them are packed into one pair key. With the most
  // words allowed, 65534, start is 65534 and end is 65535, which still fit.
  if (words == 0 || words >= 65535) throw std::runtime_error("vocabulary of unusable size");
  const std::uint32_t start = words, end = words + 1;
  constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  // Maps corpus numbers to model ids; words left out of the vocabulary stay at kNone.
  std::vector<std::uint32_t> idOf(corpus.words().size(), kNone);
  for (std::uint32_t id = 0; id < words; ++id) idOf[chosen[id].second] = id;

  // Every run of three and of two, with the sentence's start and end.
  std::vector<std::uint64_t> triples, pairs, commaPairs, commaSingles;
  std::vector<std::uint64_t> openers(words, 0), asking(words, 0);
  for (const Sentence& sentence : corpus.sentences()) {
    // u and v are the two tokens before w. "The dog ran." gives the pairs (start, the), (the,
    // dog), (dog, ran), (ran, end) and the triples (start, the, dog), (the, dog, ran), (dog, ran,
    // end).
    std::uint32_t u = kNone, v = start;
    bool first = true;
    for (std::uint32_t token : sentence.tokens) {
      // A comma does not shift u and v, so the words on both sides of it still count as
      // neighbours. It is only tallied for the context before it; the pair's key has an empty
      // third field so that its upper bits match those of a triple.
      if (token == kComma) {
        if (v != kNone && v != start) {
          commaSingles.push_back(v);
          if (u != kNone) commaPairs.push_back(Key(u, v, 0));
        }
        continue;
      }
      // A break and a word outside the vocabulary both become kNone, and no key spans one: the
      // next word starts without a context.
      std::uint32_t w = token == kBreak ? kNone : idOf[token];
      // A word said twice in a row ("twit twit twit") would let the text
      // stammer on for lines: the repeat starts afresh instead.
      if (w == v && w != kNone) w = kNone;
      // Only the very first token can open a sentence. If it is unknown, the second word is not
      // counted as an opener in its place.
      if (first && w != kNone) {
        ++openers[w];
        if (sentence.question) ++asking[w];
      }
      first = false;
      if (w != kNone && v != kNone) {
        pairs.push_back(Key(0, v, w));
        if (u != kNone) triples.push_back(Key(u, v, w));
      }
      u = v;
      v = w;
    }
    // A sentence cut off by a heading, or whose last word is unknown, says nothing about where
    // sentences end.
    if (sentence.ended && v != kNone && v != start) {
      pairs.push_back(Key(0, v, end));
      if (u != kNone) triples.push_back(Key(u, v, end));
    }
  }
  auto pairCounts = CountRuns(pairs);
  auto tripleCounts = CountRuns(triples);
  auto commaPairCounts = CountRuns(commaPairs);
  auto commaSingleCounts = CountRuns(commaSingles);

  std::vector<std::uint32_t> singleStart, pairKey, pairStart;
  std::vector<mf::ContextInfo> singleInfo, pairInfo;
  // Parallel arrays with one slot per continuation, the one-word lists first and the two-word
  // lists after them.
  std::vector<std::uint16_t> entryWord, entryCum, entrySingle;
  // The one-word lists, kept for the exclusions of the two-word lists.
  std::vector<std::vector<std::pair<std::uint32_t, std::uint16_t>>> singles(words + 1);

  // entryCum holds the sum of the frequencies before an entry: {24576, 8192} is stored as 0 and
  // 24576, and 32768 is returned as the total.
  auto append = [&](const std::vector<Continuation>& list, const std::vector<std::uint16_t>& freq) {
    std::uint32_t cum = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      entryWord.push_back(static_cast<std::uint16_t>(list[i].word));
      entryCum.push_back(static_cast<std::uint16_t>(cum));
      entrySingle.push_back(mf::kNotInSingle);
      cum += freq[i];
    }
    return cum;
  };

  std::size_t at = 0, commaAt = 0;
  // Runs up to and including `words`, which is the id of start, so the openings of sentences get a
  // list too.
  for (std::uint32_t v = 0; v <= words; ++v) {
    auto [all, ends, seen] = Gather(pairCounts, at, v, end);
    std::uint64_t commas = 0;
    for (; commaAt < commaSingleCounts.size() && commaSingleCounts[commaAt].key == v; ++commaAt)
      commas = commaSingleCounts[commaAt].count;
    auto list = Cut(all, settings.singleFloor, settings, true);
    std::vector<std::uint64_t> counts;
    for (const auto& c : list) counts.push_back(c.count);
    auto freq = list.empty() ? std::vector<std::uint16_t>{} : Quantise(counts);
    singleStart.push_back(static_cast<std::uint32_t>(entryWord.size()));
    auto total = append(list, freq);
    for (std::size_t i = 0; i < list.size(); ++i) singles[v].emplace_back(list[i].word, freq[i]);
    // The shares for ends and commas use the counts from before the cut, so top-k and the floor do
    // not distort them.
    singleInfo.push_back({static_cast<std::uint16_t>(total), 0, 0, Odds(ends, ends + seen), Odds(commas, seen), 0});
  }
  // One extra offset closes the last list: list v runs from singleStart[v] up to singleStart[v +
  // 1].
  singleStart.push_back(static_cast<std::uint32_t>(entryWord.size()));

  commaAt = 0;
  // Gather advances i, and by at least one, since the context is read from the key at i. That is
  // why the `continue` lines below cannot stall the loop.
  for (std::size_t i = 0; i < tripleCounts.size();) {
    const std::uint64_t context = tripleCounts[i].key >> 20;
    auto [all, ends, seen] = Gather(tripleCounts, i, context, end);
    std::uint64_t commas = 0;
    while (commaAt < commaPairCounts.size() && (commaPairCounts[commaAt].key >> 20) < context) ++commaAt;
    if (commaAt < commaPairCounts.size() && (commaPairCounts[commaAt].key >> 20) == context)
      commas = commaPairCounts[commaAt].count;
    const auto u = static_cast<std::uint32_t>(context >> 20), v = static_cast<std::uint32_t>(context & 0xFFFFF);
    // Ends do not count here: with the default of 4, a pair followed by three words and fifty ends
    // is still skipped and gets no key.
    if (seen < settings.minPairCount) continue;
    auto list = Cut(all, settings.floor, settings, false);
    if (list.empty()) continue;
    // The escape weighs what the cut took away (the continuations seen only
    // once, by the Good-Turing estimate the share of all unseen ones too),
    // and at least 1.
    std::uint64_t keptCount = 0;
    for (const auto& c : list) keptCount += c.count;
    // Followers seen 5, 2, 1 and 1 times make 9; a floor of 2 keeps 7, so the escape weighs 2.
    // Quantised, {5, 2, 2} becomes 18204, 7281 and 7281.
    std::uint64_t escape = std::max<std::uint64_t>(1, seen - keptCount);
    const auto& single = singles[v];
    std::uint64_t excluded = 0, singleTotal = 0;
    std::size_t inBoth = 0;
    // Adds up the one-word frequencies of the words that the two-word list holds as well.
    for (const auto& [word, f] : single) {
      singleTotal += f;
      if (std::binary_search(list.begin(), list.end(), Continuation{word, 0},
                             [](const Continuation& a, const Continuation& b) { return a.word < b.word; })) {
        excluded += f;
        ++inBoth;
      }
    }
    if (inBoth == single.size()) escape = 0;  // nothing would be left to escape to
    std::vector<std::uint64_t> counts;
    for (const auto& c : list) counts.push_back(c.count);
    // The escape goes last so that freq.back() finds it below. append walks only the list, so the
    // escape gets no entry and takes the top of the range, above the last word.
    if (escape) counts.push_back(escape);
    auto freq = Quantise(counts);
    // Contexts come in ascending order and both ids fit 16 bits, so the keys come out sorted and
    // distinct.
    pairKey.push_back(u << 16 | v);
    pairStart.push_back(static_cast<std::uint32_t>(entryWord.size()));
    auto total = append(list, freq);
    // The entries just appended are the last ones in the arrays. Each word also found in v's
    // one-word list gets its position there in place of kNotInSingle. Frequencies are at least 1,
    // so searching for (word, 0) lands on that word's own entry.
    for (std::size_t k = 0; k < list.size(); ++k) {
      auto found = std::lower_bound(single.begin(), single.end(), std::pair<std::uint32_t, std::uint16_t>(list[k].word, 0));
      if (found != single.end() && found->first == list[k].word)
        entrySingle[entrySingle.size() - list.size() + k] = static_cast<std::uint16_t>(found - single.begin());
    }
    std::uint16_t escapeFreq = escape ? freq.back() : 0;
    total += escapeFreq;
    pairInfo.push_back({static_cast<std::uint16_t>(total), escapeFreq, static_cast<std::uint16_t>(excluded),
                        Odds(ends, ends + seen), Odds(commas, seen), 0});
    if (singleTotal > 65535) throw std::runtime_error("one-word context overflows");
  }
  pairStart.push_back(static_cast<std::uint32_t>(entryWord.size()));

  std::vector<std::uint32_t> wordStart;
  std::vector<char> wordText;
  std::vector<std::uint8_t> wordFlags;
  for (std::uint32_t id = 0; id < words; ++id) {
    const auto& [word, n] = chosen[id];
    wordStart.push_back(static_cast<std::uint32_t>(wordText.size()));
    wordText.insert(wordText.end(), word.begin(), word.end());
    const WordFacts& facts = corpus.facts()[n];
    std::uint8_t flags = 0;
    if (word == "i" || facts.capitalInside > facts.lowerInside) flags |= mf::kCapitalised;
    if (Corpus::IsAbbreviation(word)) flags |= mf::kAbbreviation;
    // With 20 sentences opened, 10 questions are not enough and 11 are.
    if (openers[id] >= 20 && asking[id] * 2 > openers[id]) flags |= mf::kAsks;
    wordFlags.push_back(flags);
  }
  wordStart.push_back(static_cast<std::uint32_t>(wordText.size()));

  Writer writer;
  mf::Header header{};
  std::memcpy(header.magic, mf::kMagic, sizeof header.magic);
  header.words = words;
  header.pairs = static_cast<std::uint32_t>(pairKey.size());
  header.entries = static_cast<std::uint32_t>(entryWord.size());
  header.textBytes = static_cast<std::uint32_t>(wordText.size());
  header.wordStart = writer.Section(wordStart);
  header.wordText = writer.Section(wordText);
  header.wordFlags = writer.Section(wordFlags);
  header.singleStart = writer.Section(singleStart);
  header.singleInfo = writer.Section(singleInfo);
  header.pairKey = writer.Section(pairKey);
  header.pairStart = writer.Section(pairStart);
  header.pairInfo = writer.Section(pairInfo);
  header.entryWord = writer.Section(entryWord);
  header.entryCum = writer.Section(entryCum);
  header.entrySingle = writer.Section(entrySingle);
  // Hash tables at most half full.
  header.hashBits = 1;
  while ((std::size_t{1} << header.hashBits) < 2 * std::max<std::size_t>(words, pairKey.size())) ++header.hashBits;
  // Both tables share one size, set by the larger need: 1000 words and 3000 pairs ask for 6000
  // slots and get 8192.
  const std::uint32_t mask = (1u << header.hashBits) - 1;
  std::vector<std::uint32_t> wordHash(mask + 1, 0), pairHash(mask + 1, 0);
  for (std::uint32_t id = 0; id < words; ++id) {
    std::uint32_t slot = mf::HashWord(chosen[id].first.data(), chosen[id].first.size()) & mask;
    while (wordHash[slot]) slot = (slot + 1) & mask;
    // Zero marks a free slot, so ids are stored plus one. A taken slot sends the search on to the
    // next, wrapping at the end; it stops because free slots remain.
    wordHash[slot] = id + 1;
  }
  for (std::uint32_t p = 0; p < pairKey.size(); ++p) {
    std::uint32_t slot = mf::HashPair(pairKey[p]) & mask;
    while (pairHash[slot]) slot = (slot + 1) & mask;
    pairHash[slot] = p + 1;
  }
  header.wordHash = writer.Section(wordHash);
  header.pairHash = writer.Section(pairHash);
  while (writer.bytes().size() % 4) writer.bytes().push_back('\0');
  header.fileBytes = static_cast<std::uint32_t>(writer.bytes().size());
  // The header can be written only now, when all offsets and the padded size are known.
  std::memcpy(writer.bytes().data(), &header, sizeof header);
  summary = {words, pairKey.size(), entryWord.size(), writer.bytes().size()};
  // bytes() returns a reference, so without the move the whole model would be copied.
  return std::move(writer.bytes());
}

}  // namespace texto_trainer
