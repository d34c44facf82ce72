/*
 * Splits plain text into sentences of word numbers and counts how each word is written. Add goes
 * through the text line by line and hands one unfinished sentence to AddLine, which fills it from
 * the scanner's tokens, so a sentence may run over several lines; Close stores it and starts a
 * fresh one. A question or exclamation mark stays pending in the members until a later word or
 * line shows whether the sentence goes on.
 */
#include "corpus_reader.h"

#include <algorithm>

#include "texto_tokens.h"

namespace texto_trainer {

bool Corpus::IsAbbreviation(std::string_view word) {
  return word == "mr" || word == "mrs" || word == "dr" || word == "st" || word == "messrs";
}

// words_ and facts_ grow together, so one number indexes both.
std::uint32_t Corpus::Number(const std::string& word) {
  auto [it, added] = numbers_.try_emplace(word, static_cast<std::uint32_t>(words_.size()));
  if (added) {
    words_.push_back(word);
    facts_.emplace_back();
  }
  return it->second;
}

// Trailing commas go first; if no token is left, nothing is stored.
void Corpus::Close(Sentence& current, bool ended, bool question) {
  while (!current.tokens.empty() && current.tokens.back() == kComma) current.tokens.pop_back();
  if (!current.tokens.empty()) {
    current.ended = ended;
    current.question = question;
    sentences_.push_back(std::move(current));
  }
  current = Sentence{};
}

void Corpus::Add(std::string_view text) {
  Sentence current;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Headings and blank lines hold no lower-case letter; they cut a
    // sentence off without ending it.
    if (std::none_of(line.begin(), line.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
      Close(current, pendingEnd_, pendingQuestion_);
      pendingEnd_ = false;
      continue;
    }
    AddLine(line, current);
  }
  Close(current, pendingEnd_, pendingQuestion_);
  pendingEnd_ = false;
}

void Corpus::AddLine(std::string_view line, Sentence& current) {
  texto::TokenScanner scanner(line);
  texto::Token token;
  std::string previousWord;
  while (scanner.Next(token)) {
    if (token.kind == texto::Token::Kind::Word) {
      // "Why?" said he: a question or a cry followed by a small letter goes
      // on as one sentence, or "said he" would open sentences.
      if (pendingEnd_) {
        if (token.capital) Close(current, true, pendingQuestion_);
        else if (!current.tokens.empty()) current.tokens.push_back(kComma);
        pendingEnd_ = false;
      }
      if (!token.plain) {
        current.tokens.push_back(kBreak);
        previousWord.clear();
        continue;
      }
      std::uint32_t number = Number(token.word);
      WordFacts& facts = facts_[number];
      ++facts.count;
      // A sentence's first word is left out, as its capital does not tell a name from a common
      // word. The test has to come before the push below, which makes the sentence non-empty.
      if (!current.tokens.empty()) ++(token.capital ? facts.capitalInside : facts.lowerInside);
      current.tokens.push_back(number);
      previousWord = token.word;
      continue;
    }
    if (token.kind != texto::Token::Kind::Mark) continue;
    switch (token.mark) {
      case '.':
        // The stop in "Mr. Smith" is dropped and the sentence goes on, so the capital of "Smith"
        // counts as one inside a sentence.
        if (IsAbbreviation(previousWord)) break;
        Close(current, true, false);
        break;
      case '?':
      case '!':
        if (!current.tokens.empty()) {
          pendingEnd_ = true;
          pendingQuestion_ = token.mark == '?';
        }
        break;
      case ',':
      case ';':
      case ':':
        if (!current.tokens.empty() && current.tokens.back() != kComma && current.tokens.back() != kBreak)
          current.tokens.push_back(kComma);
        break;
      default:
        break;
    }
    previousWord.clear();
  }
}

}  // namespace texto_trainer
