#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "TextoSamples.h"
#include "texto.h"
#include "texto_vocabulary.h"

namespace {

using Kind = texto::RevealError::Kind;
using texto_test::WordsOf;

std::string Lower(std::string word) {
  for (char& ch : word) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return word;
}

std::string Replaced(const std::string& text, const texto_test::Word& word, const std::string& by) {
  return text.substr(0, word.begin) + by + text.substr(word.end);
}

// Another word of the same class: the grammar still fits, the data does not.
std::string Sibling(const std::string& word) {
  const auto& vocabulary = texto::Vocabulary::Get();
  const texto::WordEntry* entry = vocabulary.Find(Lower(word));
  return std::string(vocabulary.Words(entry->wordClass).words[entry->value ^ 1u]);
}

// Reveal must throw, with `kind` unless any refusal will do.
testing::AssertionResult Refused(const std::string& text, std::optional<Kind> kind = std::nullopt,
                                 const std::string& part = "") {
  try {
    texto::Reveal(text);
  } catch (const texto::RevealError& e) {
    if (kind && e.kind() != *kind) return testing::AssertionFailure() << "wrong kind: " << e.what();
    if (std::string(e.what()).find(part) == std::string::npos)
      return testing::AssertionFailure() << "message lacks \"" << part << "\": " << e.what();
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "revealed without complaint";
}

class TextoHonesty : public ::testing::Test {
protected:
  const std::string data = texto_test::RandomBytes(120, 21);
  const std::string text = texto::Disguise(data);
  const std::vector<texto_test::Word> words = WordsOf(text);
};

// Every single word, the ones in the header and in the padding of the last
// sentence included: a changed word never gives back wrong data.
TEST_F(TextoHonesty, AnyOneChangedWordIsRefused) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE("word " + std::to_string(i) + " \"" + words[i].text + "\"");
    EXPECT_TRUE(Refused(Replaced(text, words[i], Sibling(words[i].text))));
  }
  // Past the first sentence the reader knows it holds disguised text and
  // calls the change what it is.
  EXPECT_TRUE(Refused(Replaced(text, words[words.size() / 2], Sibling(words[words.size() / 2].text)),
                      Kind::Damaged, "damaged"));
  EXPECT_TRUE(Refused(Replaced(text, words.back(), Sibling(words.back().text)), Kind::Damaged));
}

TEST_F(TextoHonesty, AWordInTheWrongPlaceIsDamageNamedWithItsLine) {
  // After a determiner comes an adjective or a noun, never a modal.
  const auto& vocabulary = texto::Vocabulary::Get();
  std::size_t i = words.size() / 2;
  while (vocabulary.Find(Lower(words[i - 1].text))->wordClass != texto::WordClass::Determiner) ++i;
  std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<long>(words[i].begin), '\n'));
  EXPECT_TRUE(Refused(Replaced(text, words[i], "will"), Kind::Damaged,
                      "line " + std::to_string(line) + ": \"will\" does not fit where it stands"));
}

TEST_F(TextoHonesty, AShortenedTextIsRefused) {
  auto sentences = texto_test::SentencesOf(text);
  std::string lastSentenceGone = text.substr(0, text.rfind(sentences.back()));
  EXPECT_TRUE(Refused(lastSentenceGone, Kind::Incomplete, "incomplete"));
  EXPECT_TRUE(Refused(text.substr(0, words.back().begin), Kind::Incomplete, "incomplete"));
  EXPECT_TRUE(Refused(text.substr(0, text.size() / 2)));
}

TEST_F(TextoHonesty, ReorderedOrExtraSentencesAreRefused) {
  auto sentences = texto_test::SentencesOf(text);
  ASSERT_GE(sentences.size(), 4u);
  std::string swapped;
  for (std::size_t i = 0; i < sentences.size(); ++i)
    swapped += sentences[i == 1 ? 2 : i == 2 ? 1 : i] + "\n";
  EXPECT_TRUE(Refused(swapped, Kind::Damaged));
  EXPECT_TRUE(Refused(text + sentences[2] + "\n", Kind::Damaged, "goes on after"));
  EXPECT_TRUE(Refused(text + text));
}

TEST_F(TextoHonesty, AnUnknownWordIsNamedWithItsLine) {
  // The first word on the third line.
  std::size_t thirdLine = text.find('\n', text.find('\n') + 1) + 1;
  std::size_t i = 0;
  while (words[i].begin < thirdLine) ++i;
  std::string damaged = Replaced(text, words[i], "bananna");
  EXPECT_TRUE(Refused(damaged, Kind::UnknownWord, "line 3: \"bananna\" is not a word of the disguise vocabulary"));
  EXPECT_TRUE(Refused(Replaced(text, words[i], "don't"), Kind::UnknownWord, "\"don't\""));
}

TEST(TextoNotDisguised, TextThatWasNeverDisguisedIsCalledSo) {
  const std::vector<std::pair<const char*, std::string>> texts = {
      {"empty", ""},
      {"blank lines only", "\r\n\r\n  \r\n"},
      {"punctuation only", "... --- ???\n"},
      {"a letter", texto_test::Letter()},
      {"prose that starts with vocabulary words",
       "The garden looked lovely in the morning light, and every rose was open.\n"},
      {"vocabulary words in a wrong order", "garden the will quiet follow\n"},
  };
  for (const auto& [name, text] : texts) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Refused(text, Kind::NotDisguised, "does not hold disguised text"));
  }
}

}  // namespace
