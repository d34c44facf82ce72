#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "TextoSamples.h"
#include "texto.h"
#include "texto_format1.h"
#include "texto_format2.h"
#include "texto_model.h"
#include "texto_next_word.h"

namespace {

using Kind = texto::RevealError::Kind;
using texto_test::WordsOf;

const texto::Model& Model() { return texto::Model::English(); }

std::uint32_t IdOf(const std::string& word) {
  std::string lower;
  for (char ch : word) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
  return *Model().Find(lower);
}

std::string Replaced(const std::string& text, const texto_test::Word& word, const std::string& by) {
  return text.substr(0, word.begin) + by + text.substr(word.end);
}

std::size_t LineOf(const std::string& text, const texto_test::Word& word) {
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<long>(word.begin), '\n'));
}

// The next word of the model's alphabet: a real word, most often one that
// cannot stand where the old one stood.
std::string Neighbour(const std::string& word) {
  std::uint32_t id = IdOf(word);
  return std::string(Model().Word(id + 1 < Model().Words() ? id + 1 : id - 1));
}

// The candidates the model had at the place of word i: the two-word list
// where there is one, and the one-word list.
struct Candidates {
  std::optional<texto::Model::List> pair;
  texto::Model::List single;
};

Candidates CandidatesAt(const std::vector<texto_test::Word>& words, std::size_t i) {
  texto::NextWord next(Model());
  const std::uint32_t start = Model().SentenceStart();
  texto::Place place{start, start, 0, 0};
  for (std::size_t k = 0; k < i; ++k) {
    place = {place.v, IdOf(words[k].text), place.index + 1, place.inSentence + 1};
    if (next.SentenceEnds(place)) place = {start, start, place.index, 0};
  }
  Candidates candidates{std::nullopt, Model().Single(place.v)};
  if (place.v != start) candidates.pair = Model().Pair(place.u, place.v);
  return candidates;
}

// Another word the model could have written at the place of word i: it
// passes every check of that place, so only what follows can tell.
std::string OtherCandidate(const std::vector<texto_test::Word>& words, std::size_t i) {
  const Candidates candidates = CandidatesAt(words, i);
  const texto::Model::List& list = candidates.pair ? *candidates.pair : candidates.single;
  const std::uint32_t id = IdOf(words[i].text);
  for (std::uint32_t k = 0; k < list.size; ++k)
    if (list.word[k] != id) return std::string(Model().Word(list.word[k]));
  return "";
}

// A word of the model that cannot stand at the place of word i.
std::string Misfit(const std::vector<texto_test::Word>& words, std::size_t i) {
  const Candidates candidates = CandidatesAt(words, i);
  for (std::uint32_t id = 0; id < Model().Words(); ++id)
    if (candidates.single.IndexOf(id) == candidates.single.size &&
        (!candidates.pair || candidates.pair->IndexOf(id) == candidates.pair->size))
      return std::string(Model().Word(id));
  return "";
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

// The second format's reader, on texts of that format (still read forever).
class TextoHonesty : public ::testing::Test {
protected:
  const std::string data = texto_test::RandomBytes(120, 21);
  const std::string text = texto::format2::Disguise(data);
  const std::vector<texto_test::Word> words = WordsOf(text);
};

// Every single word, the ones in the header and in the padding of the last
// sentence included: a changed word never gives back wrong data.
TEST_F(TextoHonesty, AnyOneChangedWordIsRefused) {
  ASSERT_GT(words.size(), texto::format2::kCertainWords + 20);
  for (std::size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE("word " + std::to_string(i) + " \"" + words[i].text + "\"");
    const std::string changed = Replaced(text, words[i], Neighbour(words[i].text));
    EXPECT_TRUE(Refused(changed));
    // Past the words that make the start certain the reader knows it holds
    // disguised text, and calls the change damage, never plain text.
    if (i >= texto::format2::kCertainWords) {
      try {
        texto::Reveal(changed);
      } catch (const texto::RevealError& e) {
        EXPECT_NE(e.kind(), Kind::NotDisguised) << e.what();
      }
    }
  }
  EXPECT_TRUE(Refused(Replaced(text, words[words.size() / 2], Neighbour(words[words.size() / 2].text)),
                      Kind::Damaged, "damaged"));
}

// In every format: an unknown word in the first words, before the start is
// certain (in the third format: before its header has read right), leaves a
// text that does not hold disguised text; past them it is named with its
// line.
TEST(TextoCertainty, OnlyAChangePastTheCertainStartIsCalledDamage) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t certainWords;
  };
  const Case cases[] = {
      {"third format", texto::Disguise(texto_test::RandomBytes(200, 5)), 24},
      {"second format", texto::format2::Disguise(texto_test::RandomBytes(200, 5)), texto::format2::kCertainWords},
      {"first format", texto_test::ReadFixture("format1/binary.txt"), texto::format1::kCertainWords},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto words = WordsOf(c.text);
    ASSERT_GT(words.size(), c.certainWords + 10);
    const std::size_t early = c.certainWords / 2, late = c.certainWords + 5;
    EXPECT_TRUE(Refused(Replaced(c.text, words[early], "bananna"), Kind::NotDisguised, "does not hold disguised text"));
    EXPECT_TRUE(Refused(Replaced(c.text, words[late], "bananna"), Kind::UnknownWord,
                        "line " + std::to_string(LineOf(c.text, words[late])) +
                            ": \"bananna\" is not a word of the disguise vocabulary"));
  }
}

// The hardest changes: a word the model could have chosen there. The last
// words have nothing after them to give them away; the padding check does.
// (A changed word may also move where sentences end, and so where the text
// ends: then it is found incomplete.)
TEST_F(TextoHonesty, AWordThatFitsItsPlaceIsStillRefused) {
  for (std::size_t i : {words.size() / 2, words.size() - 3, words.size() - 2, words.size() - 1}) {
    SCOPED_TRACE("word " + std::to_string(i) + " \"" + words[i].text + "\"");
    const std::string other = OtherCandidate(words, i);
    if (other.empty()) continue;  // the only word the model had there
    EXPECT_TRUE(Refused(Replaced(text, words[i], other), std::nullopt, "damaged"));
  }
}

// A word that cannot stand where it stands is named with its line. (One
// that can, as above, is given away by one of the two words after it, or
// else only by the checksum at the end.)
TEST_F(TextoHonesty, AWordThatCannotStandThereIsNamedWithItsLine) {
  for (std::size_t i : {words.size() / 3, words.size() / 2, words.size() - 1}) {
    const std::string misfit = Misfit(words, i);
    ASSERT_FALSE(misfit.empty());
    EXPECT_TRUE(Refused(Replaced(text, words[i], misfit), Kind::Damaged,
                        "line " + std::to_string(LineOf(text, words[i])) + ": \"" + misfit +
                            "\" does not fit where it stands: the text is damaged"));
  }
}

TEST_F(TextoHonesty, MissingAddedOrSwappedWordsAreRefused) {
  const std::size_t i = words.size() / 2;
  const std::string missing = text.substr(0, words[i].begin) + text.substr(words[i + 1].begin);
  const std::string added = text.substr(0, words[i].begin) + words[i].text + " " + text.substr(words[i].begin);
  const std::string swapped = Replaced(Replaced(text, words[i + 1], words[i].text), words[i], words[i + 1].text);
  ASSERT_NE(words[i].text, words[i + 1].text);
  for (const std::string& changed : {missing, added, swapped}) EXPECT_TRUE(Refused(changed, Kind::Damaged, "damaged"));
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
  ASSERT_GE(sentences.size(), 6u);
  // Two sentences past the first words, which hold the header.
  const std::size_t a = sentences.size() / 2, b = a + 1;
  std::string swapped;
  for (std::size_t i = 0; i < sentences.size(); ++i) swapped += sentences[i == a ? b : i == b ? a : i] + "\n";
  EXPECT_TRUE(Refused(swapped, Kind::Damaged));
  // Words on the last line after the end belong to the text, and are too
  // many; on a line of their own they are what follows it in a mail.
  std::string onTheLastLine = text.substr(0, text.size() - 1) + " " + sentences[2] + "\n";
  EXPECT_TRUE(Refused(onTheLastLine, Kind::Damaged, "goes on after"));
}

TEST_F(TextoHonesty, AnUnknownWordIsNamedWithItsLine) {
  // The first word on the tenth line, past the words that make the start
  // certain.
  std::size_t tenthLine = 0;
  for (int k = 0; k < 9; ++k) tenthLine = text.find('\n', tenthLine) + 1;
  std::size_t i = 0;
  while (words[i].begin < tenthLine) ++i;
  ASSERT_GE(i, texto::format2::kCertainWords);
  EXPECT_TRUE(Refused(Replaced(text, words[i], "bananna"), Kind::UnknownWord,
                      "line 10: \"bananna\" is not a word of the disguise vocabulary"));
  EXPECT_TRUE(Refused(Replaced(text, words[i], "caf\xc3\xa9"), Kind::UnknownWord, "line 10: \"caf\xc3\xa9\""));
  // With LF CR line ends the line is still the tenth.
  std::string lfCr;
  for (char ch : Replaced(text, words[i], "bananna")) lfCr += ch == '\n' ? std::string("\n\r") : std::string(1, ch);
  EXPECT_TRUE(Refused(lfCr, Kind::UnknownWord, "line 10: \"bananna\""));
}

TEST(TextoLimit, ATextThatWouldGiveBackTooMuchIsRefusedUpFront) {
  const std::string zeros(std::size_t{2} << 20, '\0');
  // The third format learns its length as it reads, and stops at the limit;
  // the second knows it from its header.
  const std::pair<std::string, std::string> cases[] = {
      {texto::Disguise(zeros), "it holds more than the limit of 1048576 bytes"},
      {texto::format2::Disguise(zeros), "it holds 2097152 bytes, more than the limit of 1048576 bytes"},
  };
  for (const auto& [text, message] : cases) {
    ASSERT_LT(text.size(), 20000u);
    try {
      texto::Reveal(text, std::size_t{1} << 20);
      ADD_FAILURE() << "revealed past the limit";
    } catch (const texto::RevealError& e) {
      EXPECT_EQ(e.kind(), Kind::TooLarge);
      EXPECT_EQ(std::string(e.what()), message);
    }
    EXPECT_EQ(texto::Reveal(text, zeros.size()), zeros);
  }
  // Texts of the first format keep to the same limit.
  EXPECT_THROW(texto::Reveal(texto::format1::Disguise(zeros), std::size_t{1} << 20), texto::TooLargeError);
}

// texto.exe reads the older formats through windows of a few megabytes
// and checks a text of theirs whole: one longer than a window is refused,
// saying so, rather than read whole. Read through a larger window, or whole,
// it still reveals.
TEST(TextoLimit, AnOlderTextLongerThanAWindowIsRefusedSayingSo) {
  const std::string data = texto_test::RandomBytes(texto::kOlderFormatWindow / 6, 5);
  const std::string text = "Dear Margaret,\n\n" + texto::format2::Disguise(data);
  ASSERT_GT(text.size(), texto::kOlderFormatWindow);
  texto::OlderReader reader(texto::kDefaultMaxSize);
  reader.Put(text, true);
  texto::RevealNotes notes;
  try {
    reader.Finish([](std::string_view) { ADD_FAILURE() << "data given out"; }, notes);
    ADD_FAILURE() << "read a text longer than a window";
  } catch (const texto::RevealError& e) {
    EXPECT_EQ(e.kind(), Kind::TooLarge);
    EXPECT_EQ(std::string(e.what()), "line 3: a text of an older format starts here that runs on past " +
                                         std::to_string(texto::kOlderFormatWindow) + " bytes, more than is read of one");
  }
  texto::OlderReader larger(texto::kDefaultMaxSize, 2 * texto::kOlderFormatWindow);
  larger.Put(text, true);
  std::string revealed;
  larger.Finish([&](std::string_view piece) { revealed += piece; }, notes);
  EXPECT_TRUE(revealed == data);
  EXPECT_TRUE(texto::Reveal(text) == data);
}

TEST(TextoNotDisguised, TextThatWasNeverDisguisedIsCalledSo) {
  const std::vector<std::pair<const char*, std::string>> texts = {
      {"empty", ""},
      {"blank lines only", "\r\n\r\n  \r\n"},
      {"punctuation only", "... --- ???\n"},
      {"a letter", texto_test::Letter()},
      {"prose made of the model's words",
       "The garden looked lovely in the morning light, and every rose was open. She said that she\n"
       "would come again in the spring, when the days were longer and the roads were dry.\n"},
      {"model words in a wrong order", "garden the will quiet follow\n"},
  };
  for (const auto& [name, text] : texts) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Refused(text, Kind::NotDisguised, "does not hold disguised text"));
  }
}

// Whole novels, and pieces of them, that earlier readers called damaged or
// of a newer format: the books the model learnt from read as its own text
// for a while from many a line start, but never long enough to be certain.
TEST(TextoNotDisguised, NovelsAreNeverCalledDamagedOrNewer) {
  const std::filesystem::path corpus = VEXTREL_CORPUS_DIR;
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus of books at " << corpus;
  for (const char* book : {"2870-washington-square.txt", "121-northanger-abbey.txt", "45-anne-of-green-gables.txt",
                           "345-dracula.txt"}) {
    SCOPED_TRACE(book);
    std::ifstream in(corpus / book, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    const std::string novel = content.str();
    ASSERT_GT(novel.size(), 100000u);
    EXPECT_TRUE(Refused(novel, Kind::NotDisguised, "does not hold disguised text"));
    EXPECT_TRUE(Refused(novel.substr(novel.size() / 2, 20000), Kind::NotDisguised, "does not hold disguised text"));
  }
}

}  // namespace
