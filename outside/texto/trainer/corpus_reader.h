#pragma once
// Turns books of plain text into sentences of words for the trainer, with the
// facts about each word the writer needs to print it as books do.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace texto_trainer {

// A sentence as a sequence of word numbers (see Corpus::words), with two
// markers: a comma after the word before it, and a break where an unknown
// kind of token (a number, a word in another script) stood.
inline constexpr std::uint32_t kComma = 0xFFFFFFFFu;
inline constexpr std::uint32_t kBreak = 0xFFFFFFFEu;

struct Sentence {
  std::vector<std::uint32_t> tokens;
  bool ended = false;     // closed by . ? or !, not cut off by a heading or a blank line
  bool question = false;  // closed by ?
};

struct WordFacts {
  std::uint64_t count = 0;
  std::uint64_t capitalInside = 0;  // written with a capital inside a sentence
  std::uint64_t lowerInside = 0;
};

class Corpus {
public:
  // Adds one book's text.
  void Add(std::string_view text);

  const std::vector<Sentence>& sentences() const { return sentences_; }
  const std::vector<std::string>& words() const { return words_; }
  const std::vector<WordFacts>& facts() const { return facts_; }

  // Words that take a full stop without ending the sentence.
  static bool IsAbbreviation(std::string_view word);

private:
  void AddLine(std::string_view line, Sentence& current);
  void Close(Sentence& current, bool ended, bool question);
  std::uint32_t Number(const std::string& word);

  std::vector<Sentence> sentences_;
  std::vector<std::string> words_;
  std::vector<WordFacts> facts_;
  std::map<std::string, std::uint32_t> numbers_;
  bool pendingEnd_ = false;       // a ? or ! whose sentence may yet go on
  bool pendingQuestion_ = false;
};

}  // namespace texto_trainer
