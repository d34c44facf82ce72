/*
 * Turns each book into one flat run of tokens: word numbers, punctuation marks and cuts where the
 * text breaks off. Add scans the text line by line and passes every token through `put`, which
 * looks at the token before it to decide whether to keep it. Word numbers and facts are shared by
 * all books, while each book keeps its own word counts.
 */
#include "novel_corpus.h"

#include <algorithm>

#include "corpus_reader.h"
#include "novel_model_format.h"
#include "texto_tokens.h"

namespace texto_trainer {

namespace {

namespace nf = texto::novel_format;

// An empty line counts as blank, and so does one holding just the carriage return of a Windows
// line ending.
bool Blank(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

bool IsMark(std::uint32_t token, nf::Mark mark) { return token == kMarkBase + mark; }

// Whether a word after `previous` stands inside a sentence, where its
// capital tells whether it is a name.
bool Inside(std::uint32_t previous) {
  // A word after a stop, a question or exclamation mark, a quote or a paragraph may have its
  // capital from its place alone, so it is not counted.
  if (previous == kCut) return false;
  if (previous < kMarkBase) return true;
  const std::uint32_t mark = previous - kMarkBase;
  return mark == nf::kComma || mark == nf::kSemicolon || mark == nf::kColon || mark == nf::kDash;
}

}  // namespace

std::uint32_t NovelCorpus::Number(const std::string& word) {
  auto [it, added] = numbers_.try_emplace(word, static_cast<std::uint32_t>(words_.size()));
  if (added) {
    words_.push_back(word);
    facts_.emplace_back();
  }
  return it->second;
}

void NovelCorpus::Add(std::string name, std::string_view text) {
  NovelBook book;
  book.name = std::move(name);
  auto& tokens = book.tokens;
  // An empty book reads as if a cut came before it, so no book starts with a mark or a cut.
  auto last = [&] { return tokens.empty() ? kCut : tokens.back(); };
  auto put = [&](std::uint32_t token) {
    if (token == kCut) {
      if (last() != kCut) tokens.push_back(kCut);
      return;
    }
    // Repeated marks shrink to one, so "!!" leaves a single exclamation, and no mark follows a
    // cut.
    if (token >= kMarkBase && (last() == token || last() == kCut)) return;
    // After a comma, semicolon, colon or dash the paragraph is dropped, and the sentence runs on
    // over the blank line.
    if (IsMark(token, nf::kParagraph) && last() >= kMarkBase && !IsMark(last(), nf::kStop) &&
        !IsMark(last(), nf::kQuestion) && !IsMark(last(), nf::kExclamation) && !IsMark(last(), nf::kQuote))
      return;  // a paragraph ends only after its sentence does
    tokens.push_back(token);
  };
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (Blank(line)) {
      if (last() != kCut && last() >= kMarkBase) put(kMarkBase + nf::kParagraph);
      else if (last() != kCut) put(kCut);  // a paragraph that stops mid-sentence: a heading, a verse
      continue;
    }
    // Headings hold no lower-case letter.
    if (std::none_of(line.begin(), line.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
      put(kCut);
      continue;
    }
    texto::TokenScanner scanner(line);
    texto::Token token;
    std::size_t dashRun = 0, dashEnd = 0;
    while (scanner.Next(token)) {
      if (token.kind == texto::Token::Kind::Word) {
        dashRun = 0;
        if (!token.plain) {
          put(kCut);
          continue;
        }
        const std::uint32_t number = Number(token.word);
        NovelWordFacts& facts = facts_[number];
        ++facts.count;
        // Must run before put(number), after which last() would be this word itself.
        if (Inside(last())) ++(token.capital ? facts.capitalInside : facts.lowerInside);
        // Indexed by the shared word number and grown on demand, so a book's vector can be shorter
        // than words_.
        if (book.wordCounts.size() <= number) book.wordCounts.resize(number + 1);
        ++book.wordCounts[number];
        put(number);
        continue;
      }
      if (token.kind != texto::Token::Kind::Mark) continue;
      if (token.mark != '-') dashRun = 0;
      switch (token.mark) {
        case ',': put(kMarkBase + nf::kComma); break;
        case ';': put(kMarkBase + nf::kSemicolon); break;
        case ':': put(kMarkBase + nf::kColon); break;
        case '!': put(kMarkBase + nf::kExclamation); break;
        case '?': put(kMarkBase + nf::kQuestion); break;
        case '"':
        case '\'': put(kMarkBase + nf::kQuote); break;
        case '.':
          if (last() < kMarkBase) {
            // Counted before the abbreviation test, so the stop in "Mr." is included here although
            // no stop token is written for it.
            ++facts_[last()].stopAfter;
            if (Corpus::IsAbbreviation(words_[last()])) break;
          }
          put(kMarkBase + nf::kStop);
          break;
        case '-':
          // A long dash: "--", or one character of its own; a single
          // hyphen joins two words and is no mark.
          if (token.end - token.begin > 1) {
            put(kMarkBase + nf::kDash);
          } else {
            // Two hyphens count as a dash only when the second begins where the first ended. In
            // "---" the run reaches 3 and adds no second dash.
            dashRun = dashEnd == token.begin ? dashRun + 1 : 1;
            dashEnd = token.end;
            if (dashRun == 2) put(kMarkBase + nf::kDash);
          }
          break;
        default: break;
      }
    }
  }
  // Closes the book with a cut unless it has no tokens or already ends in one.
  put(kCut);
  books_.push_back(std::move(book));
}

}  // namespace texto_trainer
