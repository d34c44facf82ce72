/*
 * Turns the runs of tokens in a set of books into one binary model, returned as a string. Frequent
 * capitalised words that belong mostly to one book become slots by rank, so that names from
 * different books train the same tokens. The counted runs then become three levels of follower
 * lists, after one, two and three tokens; each entry of an upper list holds its position in the
 * list one level down, so the levels are built from the bottom up. Spellings, flags and hash
 * tables follow, and the header goes in last.
 */
#include "novel_model_builder.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <utility>
#include <vector>

#include "corpus_reader.h"
#include "novel_model_format.h"
#include "run_counts.h"

namespace texto_trainer {

namespace {

namespace nf = texto::novel_format;

constexpr std::uint64_t kTarget = 1u << 15;  // a list's frequencies sum to about this
// Keeps the sums inside 16 bits: raising an entry to 1 adds at most 1, so 30000 entries and an
// escape reach at most 32768 + 30001 = 62769, below the 65536 that Quantise rejects.
constexpr std::size_t kLongestList = 30000;  // the most entries a list holds
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// One list as it will be written: tokens ascending with their weights, and
// the escape's weight.
struct List {
  // The context's tokens, 16 bits each with the nearest lowest; unused in the first level, where a
  // list's position is its token.
  std::uint64_t key = 0;
  std::vector<std::uint32_t> token;
  std::vector<std::uint64_t> weight;
  std::vector<std::uint32_t> below;
  std::uint64_t escape = 0;
  std::uint32_t wordsListed = 0;  // entries that are words or name slots
};

// The list's integer frequencies: each entry at least 1, in proportion to
// its weight; the escape likewise where it has any.
void Quantise(const List& list, std::uint32_t firstMark, std::vector<std::uint16_t>& cum, nf::ListInfo& info) {
  std::uint64_t sum = list.escape;
  for (auto w : list.weight) sum += w;
  // With weights 5 and 1 and an escape of 2 the sum is 8, and the frequencies are 20480, 4096 and
  // 8192.
  auto freq = [&](std::uint64_t w) { return std::max<std::uint64_t>(1, w * kTarget / sum); };
  std::uint64_t words = 0, marks = 0;
  for (std::size_t i = 0; i < list.token.size(); ++i) {
    // Each entry stores the sum of those before it. Tokens ascend and marks are numbered last, so
    // words take the range from 0 up to their total and marks the range after it.
    cum.push_back(static_cast<std::uint16_t>(words + marks));
    (list.token[i] < firstMark ? words : marks) += freq(list.weight[i]);
  }
  const std::uint64_t escape = list.escape ? freq(list.escape) : 0;
  if (words + marks + escape >= 65536) throw std::runtime_error("a context's frequencies overflow");
  const auto wordEntries = std::count_if(list.token.begin(), list.token.end(), [&](std::uint32_t t) { return t < firstMark; });
  info = {static_cast<std::uint16_t>(words), static_cast<std::uint16_t>(marks), static_cast<std::uint16_t>(escape),
          static_cast<std::uint16_t>(wordEntries)};
}

// Gives at least twice as many slots as items, so the probing loops that fill the tables always
// meet an empty one. 100 items need 200 slots and get 8 bits, which is 256; the floor is 16 slots.
std::uint32_t HashBitsFor(std::uint64_t items) {
  std::uint32_t bits = 4;
  while ((std::uint64_t{1} << bits) < items * 2) ++bits;
  return bits;
}

// Collects sections behind a zeroed space for the header. Each section is padded to start at a
// multiple of 8, so 64-bit items lie aligned, and its offset from the start of the file is
// returned for the header.
class FileWriter {
public:
  std::uint32_t Section(const void* data, std::size_t size) {
    while (out_.size() % 8) out_.push_back('\0');
    const auto at = static_cast<std::uint32_t>(out_.size());
    out_.append(static_cast<const char*>(data), size);
    return at;
  }
  template <typename T>
  std::uint32_t Section(const std::vector<T>& items) {
    return Section(items.data(), items.size() * sizeof(T));
  }
  std::string& bytes() { return out_; }

private:
  std::string out_ = std::string(sizeof(nf::Header), '\0');
};

}  // namespace

std::string BuildNovelModel(const NovelCorpus& corpus, const std::set<std::string>& neverSay,
                            const NovelSettings& settings, NovelSummary& summary) {
  const auto& words = corpus.words();
  const auto& facts = corpus.facts();
  const auto& books = corpus.books();

  // Names: written with a capital inside sentences, and used mostly in one
  // book (their home), where they are ranked by how often it names them.
  std::vector<std::uint32_t> home(words.size(), kNone), rank(words.size(), kNone);
  std::vector<std::vector<std::uint32_t>> named(books.size());
  for (std::uint32_t i = 0; i < words.size(); ++i) {
    const NovelWordFacts& f = facts[i];
    const std::uint64_t inside = f.capitalInside + f.lowerInside;
    // Nine in ten uses inside sentences must have the capital: 9 of 10 passes (90 against 90), 8
    // of 10 does not.
    if (f.count < settings.minNameCount || inside < 2 || f.capitalInside * 10 < inside * 9) continue;
    if (words[i] == "i" || Corpus::IsAbbreviation(words[i]) || neverSay.count(words[i])) continue;
    for (std::uint32_t b = 0; b < books.size(); ++b) {
      const auto& counts = books[b].wordCounts;
      // Four fifths of all uses must fall in this book: 8 of 10 gives 40 against 40 and passes. A
      // word with no such book keeps kNone and stays an ordinary word.
      if (i < counts.size() && std::uint64_t{counts[i]} * 5 >= f.count * 4) {
        home[i] = b;
        named[b].push_back(i);
      }
    }
  }
  std::vector<std::uint32_t> castBooks;
  for (std::uint32_t b = 0; b < books.size(); ++b) {
    auto& list = named[b];
    const auto& counts = books[b].wordCounts;
    // Equal counts are settled by spelling, so that the slots come out the same on every run.
    std::sort(list.begin(), list.end(), [&](std::uint32_t x, std::uint32_t y) {
      return counts[x] != counts[y] ? counts[x] > counts[y] : words[x] < words[y];
    });
    // The people past the slots are left out, as words the model does not
    // know: sharing the last slot, they would make its one name the most
    // named in every text.
    for (std::uint32_t r = 0; r < list.size() && r < nf::kSlots; ++r) rank[list[r]] = r;
    // Only a book that fills every slot becomes a cast, which lets the castSpelling loop read
    // named[b][k] for every k. Names from books with fewer still keep their slots for counting and
    // spelling.
    if (list.size() >= nf::kSlots) castBooks.push_back(b);
  }
  if (castBooks.empty()) throw std::runtime_error("no book names enough people to make a cast");

  // The words, alphabetically; then the slots and the marks.
  std::vector<std::uint32_t> vocabulary;
  // A name with a home is kept out even when it got no slot; it then has no token and breaks the
  // context wherever it stands.
  for (std::uint32_t i = 0; i < words.size(); ++i)
    if (home[i] == kNone && facts[i].count >= settings.minWordCount && words[i].size() <= 40 && !neverSay.count(words[i]))
      vocabulary.push_back(i);
  std::sort(vocabulary.begin(), vocabulary.end(), [&](std::uint32_t x, std::uint32_t y) { return words[x] < words[y]; });
  const auto firstSlot = static_cast<std::uint32_t>(vocabulary.size());
  const std::uint32_t firstMark = firstSlot + nf::kSlots;
  const std::uint32_t tokens = firstMark + nf::kMarks;
  // Tokens are packed 16 bits apiece into the context keys, so a larger number would run into its
  // neighbour's bits.
  if (tokens >= 65535) throw std::runtime_error("too many words for 16-bit token ids");
  const std::uint32_t paragraph = firstMark + nf::kParagraph;
  std::vector<std::uint32_t> tokenOf(words.size(), kNone);
  for (std::uint32_t t = 0; t < firstSlot; ++t) tokenOf[vocabulary[t]] = t;
  for (std::uint32_t i = 0; i < words.size(); ++i)
    if (rank[i] != kNone) tokenOf[i] = firstSlot + rank[i];

  // Counting: every run of up to four tokens; a text opens as after the end
  // of a paragraph, and so does what follows a break.
  std::vector<std::uint64_t> two, three, four;
  for (const auto& book : books) {
    std::uint64_t h0 = paragraph, h1 = paragraph, h2 = paragraph;
    for (const std::uint32_t raw : book.tokens) {
      std::uint32_t id = kNone;
      if (raw >= kMarkBase && raw != kCut) id = firstMark + (raw - kMarkBase);
      else if (raw < kMarkBase) id = tokenOf[raw];
      // Covers a cut as well as a word without a token. The history restarts, so that no run joins
      // the text on either side of the gap.
      if (id == kNone) {
        h0 = h1 = h2 = paragraph;
        continue;
      }
      // The follower takes the low 16 bits and the nearest context token the next 16, so sorting
      // groups runs by context with followers ascending, and key >> 16 is the context. Token 7
      // after token 3 gives 3 * 65536 + 7 = 196615.
      two.push_back(h2 << 16 | id);
      three.push_back(h1 << 32 | h2 << 16 | id);
      four.push_back(h0 << 48 | h1 << 32 | h2 << 16 | id);
      h0 = h1;
      h1 = h2;
      h2 = id;
      ++summary.trainingTokens;
    }
  }
  const std::vector<Counted> twos = CountRuns(two);
  const std::vector<Counted> threes = CountRuns(three);
  const std::vector<Counted> fours = CountRuns(four);

  // The first level: every token's followers, weighed by their counts.
  std::vector<List> single(tokens);
  // The runs are sorted by key, so each list gets its tokens in ascending order, which the merge
  // and the binary searches below rely on.
  for (const Counted& c : twos) {
    if (c.count < settings.minSingleFollowerCount) continue;
    List& list = single[c.key >> 16];
    list.token.push_back(static_cast<std::uint32_t>(c.key & 0xFFFF));
    list.weight.push_back(c.count);
  }
  for (List& list : single) {
    if (settings.singleKeepPercent < 100) {
      // The least likely words after a token are left out: fewer bits a
      // word, and fewer words that do not belong.
      std::uint64_t wordWeight = 0;
      std::vector<std::size_t> order;
      for (std::size_t k = 0; k < list.token.size(); ++k)
        if (list.token[k] < firstMark) {
          wordWeight += list.weight[k];
          order.push_back(k);
        }
      std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return list.weight[a] > list.weight[b]; });
      std::vector<bool> keep(list.token.size(), true);
      std::uint64_t kept = 0;
      for (std::size_t k : order) {
        // Tests the share before this word, so the word that crosses the limit stays. With weights
        // 50, 30, 15 and 5 at 90 percent, the shares before them are 0, 50, 80 and 95, and only
        // the last is dropped. Marks are not in this order and all stay.
        if (kept * 100 >= wordWeight * settings.singleKeepPercent) keep[k] = false;
        kept += list.weight[k];
      }
      List cut;
      for (std::size_t k = 0; k < list.token.size(); ++k)
        if (keep[k]) {
          cut.token.push_back(list.token[k]);
          cut.weight.push_back(list.weight[k]);
        }
      list = std::move(cut);
    }
    if (list.token.size() > kLongestList) {
      std::vector<std::size_t> order(list.token.size());
      std::iota(order.begin(), order.end(), 0);
      std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return list.weight[a] > list.weight[b]; });
      order.resize(kLongestList);
      // Back from weight order to token order, which indexIn needs.
      std::sort(order.begin(), order.end());
      List cut;
      for (auto k : order) {
        cut.token.push_back(list.token[k]);
        cut.weight.push_back(list.weight[k]);
      }
      list = std::move(cut);
    }
  }
  // A token never followed by a word (seen only before a mark or a break)
  // may go on with the words most common after a paragraph's end.
  List afterParagraph;
  {
    const List& full = single[paragraph];
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < full.token.size(); ++k)
      if (full.token[k] < firstMark) order.push_back(k);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return full.weight[a] > full.weight[b]; });
    order.resize(std::min<std::size_t>(order.size(), 64));
    std::sort(order.begin(), order.end());
    for (auto k : order) {
      afterParagraph.token.push_back(full.token[k]);
      // Beside a comma seen 10 times, 64 such words get a frequency of 32768 / 74 = 442 each and
      // the comma 4428.
      afterParagraph.weight.push_back(1);
    }
  }
  // The words are counted only now, because the cuts above build fresh lists. After this loop
  // every first-level list holds at least one word, or the build has stopped with an error.
  for (List& list : single) {
    list.wordsListed = static_cast<std::uint32_t>(
        std::count_if(list.token.begin(), list.token.end(), [&](std::uint32_t t) { return t < firstMark; }));
    if (list.wordsListed > 0) continue;
    List merged;
    std::size_t a = 0, b = 0;
    while (a < list.token.size() || b < afterParagraph.token.size()) {
      if (b == afterParagraph.token.size() || (a < list.token.size() && list.token[a] < afterParagraph.token[b])) {
        merged.token.push_back(list.token[a]);
        merged.weight.push_back(list.weight[a++]);
      } else if (a == list.token.size() || afterParagraph.token[b] < list.token[a]) {
        merged.token.push_back(afterParagraph.token[b]);
        merged.weight.push_back(afterParagraph.weight[b++]);
      } else {
        merged.token.push_back(list.token[a]);
        merged.weight.push_back(list.weight[a++] + afterParagraph.weight[b++]);
      }
    }
    merged.wordsListed = static_cast<std::uint32_t>(
        std::count_if(merged.token.begin(), merged.token.end(), [&](std::uint32_t t) { return t < firstMark; }));
    if (merged.wordsListed == 0) throw std::runtime_error("no word follows a paragraph's end");
    list = std::move(merged);
  }
  auto indexIn = [](const List& list, std::uint32_t token) {
    auto it = std::lower_bound(list.token.begin(), list.token.end(), token);
    return it != list.token.end() && *it == token ? static_cast<std::uint32_t>(it - list.token.begin()) : kNone;
  };

  // The levels above: contexts seen often enough, their followers seen
  // often enough, discounted (Kneser-Ney style, by 3/4) to leave the escape
  // its share.
  auto gather = [&](const std::vector<Counted>& counts, std::uint64_t minContext, auto&& lower) {
    std::vector<List> lists;
    for (std::size_t i = 0; i < counts.size();) {
      const std::uint64_t context = counts[i].key >> 16;
      std::size_t j = i;
      std::uint64_t seen = 0;
      bool often = false;
      for (; j < counts.size() && counts[j].key >> 16 == context; ++j) {
        seen += counts[j].count;
        often = often || counts[j].count >= settings.minFollowerCount;
      }
      const List* below = often && seen >= minContext ? lower(context) : nullptr;
      if (below) {
        List list;
        list.key = context;
        std::uint64_t kept = 0;
        for (std::size_t k = i; k < j; ++k) {
          if (counts[k].count < settings.minFollowerCount) continue;
          const auto token = static_cast<std::uint32_t>(counts[k].key & 0xFFFF);
          const std::uint32_t at = indexIn(*below, token);
          // A follower cut from the list below has no position to point to. Its count stays in
          // seen, and so goes to the escape.
          if (at == kNone) continue;
          list.token.push_back(token);
          // Counting in quarters keeps the discount whole: a count of 2 weighs 5 instead of 8.
          list.weight.push_back(4 * counts[k].count - 3);
          list.below.push_back(at);
          kept += 4 * counts[k].count - 3;
          if (token < firstMark) ++list.wordsListed;
        }
        const List& bottom = single[context & 0xFFFF];
        // The escape gets what the kept entries leave. For counts 3, 2 and 1 with a minimum of 2,
        // the weights are 9 and 5, seen is 6, and the escape is 24 - 14 = 10 at 100 percent. An
        // upper list's words are all in the first-level list too, so equal numbers mean no word is
        // left to escape to. A list of marks alone always gets an escape, since the first level
        // has a word.
        list.escape = list.wordsListed == bottom.wordsListed
                          ? 0
                          : std::max<std::uint64_t>(1, (4 * seen - kept) * settings.escapePercent / 100);
        // The list is empty when every frequent follower was missing below; longer contexts that
        // end in this one are then dropped too.
        if (!list.token.empty()) lists.push_back(std::move(list));
      }
      i = j;
    }
    return lists;
  };
  const std::vector<List> pairs = gather(threes, settings.minPairCount, [&](std::uint64_t context) -> const List* {
    return &single[context & 0xFFFF];
  });
  auto findPair = [&](std::uint64_t key) -> const List* {
    auto it = std::lower_bound(pairs.begin(), pairs.end(), key, [](const List& l, std::uint64_t k) { return l.key < k; });
    return it != pairs.end() && it->key == key ? &*it : nullptr;
  };
  // The low 32 bits of a three-token context are its nearest two tokens, which is the key of the
  // pair list below it.
  const std::vector<List> triples = gather(fours, settings.minTripleCount, [&](std::uint64_t context) {
    return findPair(context & 0xFFFFFFFFull);
  });

  // Spellings: the words, and every name that has a slot.
  std::vector<std::pair<std::string, std::uint32_t>> spellings;
  for (std::uint32_t t = 0; t < firstSlot; ++t) spellings.emplace_back(words[vocabulary[t]], t);
  for (std::uint32_t i = 0; i < words.size(); ++i)
    if (rank[i] != kNone) spellings.emplace_back(words[i], tokenOf[i]);
  std::sort(spellings.begin(), spellings.end());
  // The starts have one item more than there are spellings, so spelling s runs from start s to
  // start s + 1. Only plain words get a wordSpelling, because a slot's name depends on the cast.
  std::vector<std::uint32_t> spellingStart{0}, wordSpelling(firstSlot), castSpelling;
  std::vector<std::uint16_t> spellingToken;
  std::string text;
  std::vector<std::uint32_t> spellingIndex(words.size(), kNone);
  for (std::uint32_t s = 0; s < spellings.size(); ++s) {
    text += spellings[s].first;
    spellingStart.push_back(static_cast<std::uint32_t>(text.size()));
    spellingToken.push_back(static_cast<std::uint16_t>(spellings[s].second));
    if (spellings[s].second < firstSlot) wordSpelling[spellings[s].second] = s;
  }
  // Does not report a miss, so it may only be asked for words in the list; cast names are there
  // because each has a rank.
  auto spellingOf = [&](const std::string& w) {
    auto it = std::lower_bound(spellings.begin(), spellings.end(), std::make_pair(w, std::uint32_t{0}));
    return static_cast<std::uint32_t>(it - spellings.begin());
  };
  for (std::uint32_t b : castBooks)
    for (std::uint32_t k = 0; k < nf::kSlots; ++k) castSpelling.push_back(spellingOf(words[named[b][k]]));
  const std::uint32_t spellingBits = HashBitsFor(spellings.size());
  std::vector<std::uint32_t> spellingHash(std::size_t{1} << spellingBits, 0);
  for (std::uint32_t s = 0; s < spellings.size(); ++s) {
    const std::string& w = spellings[s].first;
    std::uint32_t slot = nf::HashSpelling(w.data(), w.size()) & ((1u << spellingBits) - 1);
    while (spellingHash[slot]) slot = (slot + 1) & ((1u << spellingBits) - 1);
    // Stored plus one, so that 0 can mean an empty slot.
    spellingHash[slot] = s + 1;
  }

  std::vector<std::uint8_t> flags(tokens, 0);
  for (std::uint32_t t = 0; t < firstSlot; ++t) {
    const NovelWordFacts& f = facts[vocabulary[t]];
    const std::string& w = words[vocabulary[t]];
    // Four fifths are enough here: 8 capitals in 10 uses inside sentences give 40 against 40 and
    // set the flag.
    if (w == "i" || (f.capitalInside + f.lowerInside > 0 && f.capitalInside * 5 >= (f.capitalInside + f.lowerInside) * 4))
      flags[t] |= nf::kCapitalised;
    if (Corpus::IsAbbreviation(w)) flags[t] |= nf::kAbbreviation | nf::kCapitalised;
  }
  for (std::uint32_t k = 0; k < nf::kSlots; ++k) flags[firstSlot + k] = nf::kCapitalised;

  // The entries of every level, in order.
  std::vector<std::uint16_t> entryToken, entryCum, entryBelow;
  // Appends to entry arrays that all levels share, so the starts count across levels, and one more
  // start closes the last list.
  auto place = [&](const std::vector<List>& lists, std::vector<std::uint32_t>& starts, std::vector<nf::ListInfo>& infos,
                   std::vector<std::uint64_t>* keys) {
    for (const List& list : lists) {
      starts.push_back(static_cast<std::uint32_t>(entryToken.size()));
      for (std::size_t k = 0; k < list.token.size(); ++k) {
        entryToken.push_back(static_cast<std::uint16_t>(list.token[k]));
        if (keys) entryBelow.push_back(static_cast<std::uint16_t>(list.below[k]));
      }
      nf::ListInfo info{};
      Quantise(list, firstMark, entryCum, info);
      infos.push_back(info);
      if (keys) keys->push_back(list.key);
    }
    starts.push_back(static_cast<std::uint32_t>(entryToken.size()));
  };
  std::vector<std::uint32_t> singleStart, pairStart, tripleStart;
  std::vector<nf::ListInfo> singleInfo, pairInfo, tripleInfo;
  std::vector<std::uint64_t> pairKey, tripleKey;
  // The first level must go first: it adds nothing to entryBelow, so entry e of an upper level has
  // its position below at e - singleEntries.
  place(single, singleStart, singleInfo, nullptr);
  place(pairs, pairStart, pairInfo, &pairKey);
  place(triples, tripleStart, tripleInfo, &tripleKey);
  auto hashTable = [](const std::vector<std::uint64_t>& keys, std::uint32_t bits) {
    std::vector<std::uint64_t> table(std::size_t{1} << bits, 0);
    const std::uint32_t mask = (1u << bits) - 1;
    for (std::uint32_t i = 0; i < keys.size(); ++i) {
      const std::uint32_t hash = nf::HashContext(keys[i]);
      std::uint32_t slot = hash & mask;
      while (table[slot]) slot = (slot + 1) & mask;
      // The high half keeps the full hash, so a lookup can pass over most other contexts without
      // reading their keys; the low half is the index plus one, so a used slot is never 0.
      table[slot] = std::uint64_t{hash} << 32 | (i + 1);
    }
    return table;
  };

  nf::Header header{};
  std::memcpy(header.magic, nf::kMagic, sizeof header.magic);
  header.tokens = tokens;
  header.firstSlot = firstSlot;
  header.firstMark = firstMark;
  header.spellings = static_cast<std::uint32_t>(spellings.size());
  header.casts = static_cast<std::uint32_t>(castBooks.size());
  header.pairs = static_cast<std::uint32_t>(pairs.size());
  header.triples = static_cast<std::uint32_t>(triples.size());
  header.entries = static_cast<std::uint32_t>(entryToken.size());
  header.singleEntries = singleStart.back();
  header.textBytes = static_cast<std::uint32_t>(text.size());
  header.pairHashBits = HashBitsFor(pairs.size());
  header.tripleHashBits = HashBitsFor(triples.size());
  header.spellingHashBits = spellingBits;
  FileWriter file;
  header.spellingStart = file.Section(spellingStart);
  header.spellingText = file.Section(text.data(), text.size());
  header.spellingToken = file.Section(spellingToken);
  header.spellingHash = file.Section(spellingHash);
  header.wordSpelling = file.Section(wordSpelling);
  header.castSpelling = file.Section(castSpelling);
  header.tokenFlags = file.Section(flags);
  header.pairKey = file.Section(pairKey);
  header.tripleKey = file.Section(tripleKey);
  header.singleStart = file.Section(singleStart);
  header.pairStart = file.Section(pairStart);
  header.tripleStart = file.Section(tripleStart);
  header.singleInfo = file.Section(singleInfo);
  header.pairInfo = file.Section(pairInfo);
  header.tripleInfo = file.Section(tripleInfo);
  header.pairHash = file.Section(hashTable(pairKey, header.pairHashBits));
  header.tripleHash = file.Section(hashTable(tripleKey, header.tripleHashBits));
  header.entryToken = file.Section(entryToken);
  header.entryCum = file.Section(entryCum);
  header.entryBelow = file.Section(entryBelow);
  while (file.bytes().size() % 8) file.bytes().push_back('\0');
  header.fileBytes = static_cast<std::uint32_t>(file.bytes().size());
  std::memcpy(file.bytes().data(), &header, sizeof header);

  summary.tokens = tokens;
  summary.words = firstSlot;
  // Counts every name with a slot, also those from books that gave no cast.
  summary.names = spellings.size() - firstSlot;
  summary.casts = castBooks.size();
  summary.pairs = pairs.size();
  summary.triples = triples.size();
  summary.entries = entryToken.size();
  summary.singleEntries = singleStart.back();
  summary.bytes = file.bytes().size();
  // bytes() returns a reference, so without the move the whole model would be copied.
  return std::move(file.bytes());
}

}  // namespace texto_trainer
