#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>

#include "TextoSamples.h"
#include "texto.h"
#include "texto_vocabulary.h"

namespace {

using texto_test::RandomBytes;

bool InVocabulary(const std::string& word) {
  std::string lower;
  for (char ch : word) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
  return texto::Vocabulary::Get().Find(lower) != nullptr;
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

TEST_P(TextoLook, ReadsAsSentencesOfVocabularyWordsInWrappedParagraphs) {
  std::string text = texto::Disguise(RandomBytes(GetParam(), static_cast<std::uint32_t>(GetParam())));

  auto words = texto_test::WordsOf(text);
  ASSERT_FALSE(words.empty());
  for (std::size_t i = 0; i < words.size(); ++i) {
    EXPECT_TRUE(InVocabulary(words[i].text)) << words[i].text;
    if (i > 0) {
      EXPECT_NE(words[i].text, words[i - 1].text) << "at word " << i;
    }
  }
  for (char ch : text)
    EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(ch)) || std::string(" ,.?\n").find(ch) != std::string::npos)
        << "unexpected character " << int(ch);

  std::set<std::size_t> sentenceLengths;
  for (const std::string& sentence : texto_test::SentencesOf(text)) {
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(sentence[0]))) << sentence;
    sentenceLengths.insert(texto_test::WordsOf(sentence).size());
  }
  EXPECT_EQ(text.back(), '\n');
  EXPECT_TRUE(text[text.size() - 2] == '.' || text[text.size() - 2] == '?');

  auto lines = LinesOf(text);
  std::size_t blankLines = 0;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 72u) << line;
    if (line.empty()) ++blankLines;
    EXPECT_EQ(line.find("  "), std::string::npos) << line;
  }
  if (GetParam() >= 1000) {
    EXPECT_GT(blankLines, 0u) << "no paragraphs";
    EXPECT_GE(sentenceLengths.size(), 3u) << "sentences all of a few lengths";
    EXPECT_EQ(lines.front().empty(), false);
    for (std::size_t i = 1; i < lines.size(); ++i)
      EXPECT_FALSE(lines[i].empty() && lines[i - 1].empty()) << "two blank lines in a row";
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TextoLook, ::testing::Values(0, 1, 2, 3, 7, 45, 1000, 20000));

TEST(TextoLook, QuestionsAppearNowAndThen) {
  std::string text = texto::Disguise(RandomBytes(4000, 9));
  auto sentences = texto_test::SentencesOf(text);
  std::size_t questions = 0;
  for (const auto& s : sentences) questions += s.back() == '?';
  EXPECT_GT(questions, 0u);
  EXPECT_LT(questions * 2, sentences.size());
}

}  // namespace
