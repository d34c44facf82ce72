/*
 * Builds the tables that translate between words, their numbers and sentence shapes, and checks
 * them while doing so. The constructor first splits the word lists and parses the shapes, then
 * derives from these a hash table for finding a word and a trie for recognising a shape; a broken
 * rule ends in a logic_error. Nothing changes afterwards, so the pointers and references handed
 * out stay valid. A word's place in its list and a shape's place in kTemplates are the values
 * stored in texts: reordering either changes what existing texts mean.
 */
#include "texto_vocabulary.h"

#include <stdexcept>

namespace texto {

namespace word_lists {
// Each list is one string with a word per line, cut up by SplitWords.
extern const std::string_view determiners;
extern const std::string_view adjectives;
extern const std::string_view nouns;
extern const std::string_view modals;
extern const std::string_view verbs;
extern const std::string_view adverbs;
extern const std::string_view prepositions;
extern const std::string_view conjunctions;
}  // namespace word_lists

namespace {

// D determiner, A adjective, N noun, M modal, V verb, R adverb,
// P preposition, C conjunction; "," "." "?" after a slot are for the eye only.
// Every shape opens with D, M or P and closes with N, R or V, so two
// sentences in a row never put two words of one class side by side; within a
// shape no two neighbours share a class either. The number of shapes is a
// power of two: the choice of shape carries bits too.
constexpr std::string_view kTemplates[] = {
    "DANMVDNR.",      "DNMRVDAN.",     "DANMVDNPDAN.",   "DANMVDN,CDNMVDAN.",
    "DANMVDANPDN.",   "DANMRVDN.",     "DANPDNMVDNR.",   "DNMVDANPDN.",
    "DNPDNMVDAN.",    "DNMVDN,CDANMRV.", "MDANVDN?",     "MDNRVDAN?",
    "MDNVDNPDAN?",    "PDAN,DNMVDN.",  "PDN,DANMRVDN.",  "PDAN,DANMVDNR.",
};

WordClass ClassOfLetter(char letter) {
  switch (letter) {
    case 'D': return WordClass::Determiner;
    case 'A': return WordClass::Adjective;
    case 'N': return WordClass::Noun;
    case 'M': return WordClass::Modal;
    case 'V': return WordClass::Verb;
    case 'R': return WordClass::Adverb;
    case 'P': return WordClass::Preposition;
    case 'C': return WordClass::Conjunction;
    default: throw std::logic_error("texto: bad sentence shape letter");
  }
}

// Finds the smallest power of two not below n and demands that it equals n: 256 gives 8, while 100
// reaches 128 and throws. Zero throws too, so an empty list is refused.
unsigned Log2Exact(std::size_t n) {
  unsigned bits = 0;
  while ((std::size_t{1} << bits) < n) ++bits;
  if (n == 0 || (std::size_t{1} << bits) != n)
    throw std::logic_error("texto: a word list or the shape list is not a power of two long");
  return bits;
}

// The words are views into the list, not copies, so the list must outlive the result. Empty lines
// are skipped and use up no number, which lets a list end with a newline; a carriage return fails
// the letter check.
ClassWords SplitWords(std::string_view list) {
  ClassWords result;
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t end = list.find('\n', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view word = list.substr(start, end - start);
    for (char ch : word)
      if (ch < 'a' || ch > 'z') throw std::logic_error("texto: a vocabulary word is not lower-case letters");
    if (!word.empty()) result.words.push_back(word);
    start = end + 1;
  }
  result.bits = Log2Exact(result.words.size());
  return result;
}

// This is 32-bit FNV-1a, relying on unsigned wrap-around. The cast keeps bytes above 127 from
// being sign-extended into the upper bits.
std::uint32_t HashWord(std::string_view word) {
  std::uint32_t h = 2166136261u;
  for (char ch : word) h = (h ^ static_cast<unsigned char>(ch)) * 16777619u;
  return h;
}

}  // namespace

// The static is built on the first call, and concurrent first calls wait for it. If the
// constructor throws, the next call tries again.
const Vocabulary& Vocabulary::Get() {
  static const Vocabulary vocabulary;
  return vocabulary;
}

Vocabulary::Vocabulary() {
  // Must stand in the order of WordClass, because the index is later cast to the class.
  const std::string_view lists[kWordClassCount] = {
      word_lists::determiners, word_lists::adjectives, word_lists::nouns,
      word_lists::modals,      word_lists::verbs,      word_lists::adverbs,
      word_lists::prepositions, word_lists::conjunctions,
  };
  for (std::size_t c = 0; c < kWordClassCount; ++c) {
    classes_[c] = SplitWords(lists[c]);
    // WordEntry keeps a word's number in sixteen bits.
    if (classes_[c].bits > 16) throw std::logic_error("texto: a word list is too long");
  }
  for (std::string_view shape : kTemplates) {
    Template t;
    for (char ch : shape) {
      if (ch == ',' || ch == '.' || ch == '?') {
        // Punctuation takes no slot but is noted at the slot before it: "DNMVDN," gives six slots
        // with the comma at the sixth. A shape therefore must not open with punctuation.
        t.after.back() = ch;
      } else {
        t.slots.push_back(ClassOfLetter(ch));
        t.after.push_back(0);
      }
    }
    templates_.push_back(std::move(t));
  }
  // The sixteen shapes give four bits.
  templateBits_ = Log2Exact(templates_.size());
  BuildLookup();
  BuildTrie();
}

// The table is a power of two at least three times the number of words: 5000 words need 15000 and
// get 16384. At most a third is filled, so a search for an unknown word soon meets a free slot and
// ends, and the mask can replace a division.
void Vocabulary::BuildLookup() {
  std::size_t total = 0;
  for (const ClassWords& c : classes_) total += c.words.size();
  std::size_t size = 1;
  while (size < total * 3) size <<= 1;
  table_.assign(size, Slot{});
  mask_ = size - 1;
  for (std::size_t c = 0; c < kWordClassCount; ++c) {
    const auto& words = classes_[c].words;
    for (std::size_t i = 0; i < words.size(); ++i) {
      std::size_t at = HashWord(words[i]) & mask_;
      while (!table_[at].word.empty()) {
        // Equal words start at the same slot and follow the same path, so a repeat is met here
        // before a free slot is. It would leave the reader unable to tell which class or number
        // was meant.
        if (table_[at].word == words[i])
          throw std::logic_error("texto: a vocabulary word stands in two places");
        at = (at + 1) & mask_;
      }
      table_[at] = Slot{words[i], WordEntry{static_cast<WordClass>(c), static_cast<std::uint16_t>(i)}};
    }
  }
}

// Follows the same path as the insertion in BuildLookup; the first free slot proves that the word
// is not there.
const WordEntry* Vocabulary::Find(std::string_view lowerWord) const {
  if (lowerWord.empty()) return nullptr;
  std::size_t at = HashWord(lowerWord) & mask_;
  while (!table_[at].word.empty()) {
    if (table_[at].word == lowerWord) return &table_[at].entry;
    at = (at + 1) & mask_;
  }
  return nullptr;
}

// Node 0 is the root, where each sentence starts. "DANMVDNR." makes nodes 1 to 8; "DNMRVDAN." then
// shares node 1 for its D and branches off at N.
void Vocabulary::BuildTrie() {
  TrieNode empty;
  empty.next.fill(-1);
  trie_.assign(1, empty);
  for (std::size_t t = 0; t < templates_.size(); ++t) {
    std::size_t node = 0;
    for (WordClass slot : templates_[t].slots) {
      // Catches an earlier shape that begins this one; the check after the loop catches this one
      // beginning an earlier shape. Together they make the result independent of the order of the
      // shapes, and let a reader end a sentence at a leaf without looking ahead.
      if (trie_[node].templateIndex >= 0) throw std::logic_error("texto: one sentence shape begins another");
      std::size_t c = static_cast<std::size_t>(slot);
      if (trie_[node].next[c] < 0) {
        trie_.push_back(empty);  // may move the nodes: index again below
        trie_[node].next[c] = static_cast<std::int16_t>(trie_.size() - 1);
      }
      node = static_cast<std::size_t>(trie_[node].next[c]);
    }
    for (std::int16_t n : trie_[node].next)
      if (n >= 0) throw std::logic_error("texto: one sentence shape begins another");
    if (trie_[node].templateIndex >= 0) throw std::logic_error("texto: two sentence shapes are the same");
    trie_[node].templateIndex = static_cast<std::int16_t>(t);
  }
}

}  // namespace texto
