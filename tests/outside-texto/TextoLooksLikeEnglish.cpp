#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "TextoSamples.h"
#include "texto.h"
#include "novel_model.h"

namespace {

using texto_test::RandomBytes;

std::string Lower(const std::string& word) {
  std::string lower;
  for (char ch : word) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
  return lower;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Texts long and short, so that the end of the data falls in different
// places of a sentence and the padding shows in each.
class TextoLook : public ::testing::TestWithParam<std::size_t> {};

TEST_P(TextoLook, ReadsAsSentencesOfModelWordsInWrappedParagraphs) {
  std::string text = texto::Disguise(RandomBytes(GetParam(), static_cast<std::uint32_t>(GetParam())));

  auto words = texto_test::WordsOf(text);
  ASSERT_FALSE(words.empty());
  for (const auto& word : words) EXPECT_TRUE(texto::NovelModel::Novels().Find(Lower(word.text))) << word.text;
  for (char ch : text)
    EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(ch)) || std::string(" ,;:.?!\"'-\n").find(ch) != std::string::npos)
        << "unexpected character " << int(ch);

  std::set<std::size_t> sentenceLengths;
  for (const std::string& sentence : texto_test::SentencesOf(text)) {
    // A sentence opens with a capital, in quotation marks or not; what
    // follows a cry in quotes ("Stop!" he said) goes on with a small letter.
    const std::size_t letter = sentence.find_first_not_of("\" \n");
    ASSERT_NE(letter, std::string::npos) << sentence;
    const bool afterClosingQuote = sentence.size() > 1 && sentence[0] == '"' && std::isspace(static_cast<unsigned char>(sentence[1]));
    if (!afterClosingQuote) {
      EXPECT_TRUE(std::isupper(static_cast<unsigned char>(sentence[letter]))) << sentence;
    }
    sentenceLengths.insert(texto_test::WordsOf(sentence).size());
  }
  EXPECT_EQ(text.back(), '\n');
  EXPECT_NE(std::string(".?!").find(text[text.size() - (text[text.size() - 2] == '"' ? 3 : 2)]), std::string::npos);
  EXPECT_EQ(text.find(" i "), std::string::npos) << "\"I\" is written small";

  auto lines = LinesOf(text);
  std::size_t blankLines = 0;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), texto::kLineWidth) << line;
    if (line.empty()) ++blankLines;
    EXPECT_EQ(line.find("  "), std::string::npos) << line;
  }
  if (GetParam() >= 1000) {
    EXPECT_GT(blankLines, 0u) << "no paragraphs";
    EXPECT_GE(sentenceLengths.size(), 8u) << "sentences all of a few lengths";
    EXPECT_EQ(lines.front().empty(), false);
    for (std::size_t i = 1; i < lines.size(); ++i)
      EXPECT_FALSE(lines[i].empty() && lines[i - 1].empty()) << "two blank lines in a row";
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TextoLook, ::testing::Values(0, 1, 2, 3, 7, 45, 1000, 20000));

// The words real prose is made of come in about the share they have there.
TEST(TextoLook, FunctionWordsAndQuestionsAppearAsInProse) {
  std::string text = texto::Disguise(RandomBytes(4000, 9));
  auto words = texto_test::WordsOf(text);
  std::map<std::string, std::size_t> count;
  for (const auto& word : words) ++count[Lower(word.text)];
  for (const char* common : {"the", "and", "of", "to", "a", "i", "was", "he", "it", "not"})
    EXPECT_GT(count[common] * 1000, words.size()) << common;
  auto sentences = texto_test::SentencesOf(text);
  std::size_t questions = 0;
  for (const auto& s : sentences) questions += s.back() == '?';
  EXPECT_GT(questions, 0u);
  EXPECT_LT(questions * 4, sentences.size());
}

// Paragraphs with their line breaks undone.
std::vector<std::string> ParagraphsOf(const std::string& text) {
  std::vector<std::string> paragraphs;
  std::string paragraph;
  for (const std::string& line : LinesOf(text)) {
    if (line.empty()) {
      if (!paragraph.empty()) paragraphs.push_back(paragraph);
      paragraph.clear();
      continue;
    }
    paragraph += (paragraph.empty() ? "" : " ") + line;
  }
  if (!paragraph.empty()) paragraphs.push_back(paragraph);
  return paragraphs;
}

// Dialogue as the books write it: speech takes turns paragraph by paragraph,
// a quotation never opens right after a question or a cry ("Why?" she said,
// not "Why? "She), and paragraphs are of the books' lengths.
TEST(TextoLook, DialogueTakesTurnsInParagraphs) {
  const auto paragraphs = ParagraphsOf(texto::Disguise(RandomBytes(20000, 11)));
  std::size_t closed = 0, answered = 0, long_ = 0;
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    const std::string& p = paragraphs[i];
    EXPECT_EQ(p.find("? \""), std::string::npos) << p;
    EXPECT_EQ(p.find("! \""), std::string::npos) << p;
    if (texto_test::WordsOf(p).size() > 100) ++long_;
    if (i > 0 && paragraphs[i - 1].back() == '"') {
      ++closed;
      answered += p.front() == '"';
    }
  }
  ASSERT_GT(closed, 20u);
  // The books: two thirds answered, one paragraph in six over 100 words.
  EXPECT_GT(answered * 2, closed) << answered << " of " << closed;
  EXPECT_LT(long_ * 4, paragraphs.size()) << long_ << " of " << paragraphs.size();
}

}  // namespace
