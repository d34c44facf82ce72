#pragma once
// The words and sentence shapes the disguised text is made of. Every word
// belongs to exactly one class; each class holds a power of two of words, so
// a word in a slot of its class carries exactly that many bits.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace texto {

enum class WordClass : std::uint8_t {
  Determiner,
  Adjective,
  Noun,
  Modal,
  Verb,
  Adverb,
  Preposition,
  Conjunction,
};
inline constexpr std::size_t kWordClassCount = 8;

struct ClassWords {
  std::vector<std::string_view> words;  // indexed by the value the word carries
  unsigned bits = 0;                    // words.size() == 1 << bits
};

// One sentence shape: the word class of each slot, with the punctuation that
// follows the slot (0 for none) only for the look of the text.
struct Template {
  std::vector<WordClass> slots;
  std::vector<char> after;  // same length as slots; the last holds '.' or '?'
};

// Where a word was found: its class and the value it carries.
struct WordEntry {
  WordClass wordClass;
  std::uint16_t value;
};

class Vocabulary {
public:
  // The one built-in vocabulary, checked once on first use.
  static const Vocabulary& Get();

  const ClassWords& Words(WordClass c) const { return classes_[static_cast<std::size_t>(c)]; }
  const std::vector<Template>& Templates() const { return templates_; }
  unsigned TemplateBits() const { return templateBits_; }

  // The entry of a lower-case word, or nullptr when it is no vocabulary word.
  const WordEntry* Find(std::string_view lowerWord) const;

  // The sentence shapes form a prefix-free set over word classes, so a
  // reader recognises each sentence from its words alone. The trie gives,
  // for a node and the class of the next word, the next node; a leaf names
  // its template.
  struct TrieNode {
    std::array<std::int16_t, kWordClassCount> next;  // -1: no such sentence
    std::int16_t templateIndex = -1;                  // >= 0 only at a leaf
  };
  const std::vector<TrieNode>& Trie() const { return trie_; }

private:
  Vocabulary();
  void BuildLookup();
  void BuildTrie();

  std::array<ClassWords, kWordClassCount> classes_;
  std::vector<Template> templates_;
  unsigned templateBits_ = 0;
  std::vector<TrieNode> trie_;
  // Open addressing over all words; an empty word marks a free slot.
  struct Slot {
    std::string_view word;
    WordEntry entry;
  };
  std::vector<Slot> table_;
  std::size_t mask_ = 0;
};

}  // namespace texto
