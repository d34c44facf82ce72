#pragma once
// Turns books of plain text into streams of tokens for the third format's
// trainer: words, and the marks that books put between them (commas,
// semicolons, colons, exclamation and question marks, full stops, dashes,
// quotation marks, paragraph ends), with the facts about each word the
// writer needs to print it as books do.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace texto_trainer {

// A token of a book: a word number (see NovelCorpus::words), or a mark, or
// a break where something else stood (a heading, a number, a word in another
// script), across which no context reaches.
inline constexpr std::uint32_t kMarkBase = 0xFFFFFF00u;  // kMarkBase + a novel_format::Mark
inline constexpr std::uint32_t kCut = 0xFFFFFFFFu;

struct NovelWordFacts {
  std::uint64_t count = 0;
  std::uint64_t capitalInside = 0;  // written with a capital inside a sentence
  std::uint64_t lowerInside = 0;
  std::uint64_t stopAfter = 0;      // followed directly by a full stop
};

struct NovelBook {
  std::string name;
  std::vector<std::uint32_t> tokens;
  std::vector<std::uint32_t> wordCounts;  // by word number, as far as the book's words reach
};

class NovelCorpus {
public:
  void Add(std::string name, std::string_view text);

  const std::vector<NovelBook>& books() const { return books_; }
  const std::vector<std::string>& words() const { return words_; }
  const std::vector<NovelWordFacts>& facts() const { return facts_; }


private:
  std::uint32_t Number(const std::string& word);

  std::vector<NovelBook> books_;
  std::vector<std::string> words_;
  std::vector<NovelWordFacts> facts_;
  std::map<std::string, std::uint32_t> numbers_;
};

}  // namespace texto_trainer
