#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "TextoSamples.h"
#include "novel_model.h"
#include "texto.h"
#include "texto_format3.h"

namespace {

using Kind = texto::RevealError::Kind;
using texto_test::WordsOf;

std::string Replaced(const std::string& text, const texto_test::Word& word, const std::string& by) {
  return text.substr(0, word.begin) + by + text.substr(word.end);
}

std::string Lower(const std::string& word) {
  std::string lower;
  for (char ch : word) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
  return lower;
}

// Another word of the model: the next one in its alphabet (a name: another
// name of the same cast).
std::string Neighbour(const std::string& word) {
  const texto::NovelModel& model = texto::NovelModel::Novels();
  const std::uint32_t token = *model.Find(Lower(word));
  if (token >= model.FirstSlot()) {
    const std::uint32_t other = token + 1 < model.FirstMark() ? token + 1 : model.FirstSlot();
    return std::string(model.Spelling(other, 0));
  }
  return std::string(model.Spelling(token + 1 < model.FirstSlot() ? token + 1 : token - 1, 0));
}

// What a reveal gave: the data, or the error's kind and message.
struct Outcome {
  std::optional<std::string> data;
  Kind kind = Kind::NotDisguised;
  std::string message;
};

Outcome RevealOf(const std::string& text) {
  Outcome outcome;
  try {
    outcome.data = texto::Reveal(text);
  } catch (const texto::RevealError& e) {
    outcome.kind = e.kind();
    outcome.message = e.what();
  }
  return outcome;
}

class ThirdFormat : public ::testing::Test {
protected:
  const std::string data = texto_test::RandomBytes(150, 33);
  const std::string text = texto::Disguise(data);
  const std::vector<texto_test::Word> words = WordsOf(text);
};

// Every single word, those of the header and the last ones included: a
// changed word never gives back data; past the header it is called damage.
TEST_F(ThirdFormat, AnyOneChangedWordIsRefused) {
  ASSERT_GT(words.size(), 100u);
  for (std::size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE("word " + std::to_string(i) + " \"" + words[i].text + "\"");
    const Outcome outcome = RevealOf(Replaced(text, words[i], Neighbour(words[i].text)));
    EXPECT_FALSE(outcome.data) << "revealed a changed text";
    if (i >= 40) {
      EXPECT_NE(outcome.kind, Kind::NotDisguised) << outcome.message;
    }
  }
}

TEST_F(ThirdFormat, MissingAddedSwappedOrTrailingWordsAreRefused) {
  const std::size_t i = words.size() / 2;
  ASSERT_NE(Lower(words[i].text), Lower(words[i + 1].text));
  const struct {
    const char* name;
    std::string text;
    Kind kind;
    const char* says;
  } cases[] = {
      {"a word missing", text.substr(0, words[i].begin) + text.substr(words[i + 1].begin), Kind::Damaged, "damaged"},
      {"a word added", text.substr(0, words[i].begin) + words[i].text + " " + text.substr(words[i].begin),
       Kind::Damaged, "damaged"},
      {"two words swapped", Replaced(Replaced(text, words[i + 1], words[i].text), words[i], words[i + 1].text),
       Kind::Damaged, "damaged"},
      {"an unknown word", Replaced(text, words[i], "bananna"), Kind::UnknownWord,
       "\"bananna\" is not a word of the disguise vocabulary"},
      {"the last word gone", text.substr(0, words.back().begin), Kind::Incomplete, "incomplete"},
      {"cut in half", text.substr(0, words[i].begin), Kind::Incomplete, "incomplete"},
      {"words after the end on its last line", text.substr(0, text.size() - 1) + " and so on\n", Kind::Damaged,
       "goes on after"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = RevealOf(c.text);
    EXPECT_FALSE(outcome.data);
    EXPECT_EQ(outcome.kind, c.kind) << outcome.message;
    EXPECT_NE(outcome.message.find(c.says), std::string::npos) << outcome.message;
  }
}

// The text read and written a piece at a time, however cut, is the text
// made whole, and gives back its data; so is data past a chunk's end.
TEST(ThirdFormatStreams, PiecesOfAnySizeGiveTheSameTextAndData) {
  const std::string letter = texto_test::Letter();
  std::string big = texto_test::RandomBytes((std::size_t{1} << 20) + 3000, 8);
  for (const std::string& data : {letter, big}) {
    const std::string whole = texto::format3::Disguise(data);
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{65536}}) {
      SCOPED_TRACE(std::to_string(data.size()) + " bytes in pieces of " + std::to_string(piece));
      if (data.size() > 10000 && piece < 7) continue;  // a byte at a time is slow on a megabyte
      texto::format3::Writer writer;
      std::string text;
      for (std::size_t at = 0; at < data.size(); at += piece)
        writer.Put(std::string_view(data).substr(at, piece), false, text);
      writer.Put({}, true, text);
      ASSERT_EQ(text, whole);
      texto::format3::Reader reader(texto::kDefaultMaxSize);
      std::string revealed;
      for (std::size_t at = 0; at < whole.size(); at += piece)
        reader.Put(std::string_view(whole).substr(at, piece), false, revealed);
      reader.Put({}, true, revealed);
      ASSERT_TRUE(reader.Found());
      EXPECT_TRUE(revealed == data);
    }
  }
}

}  // namespace
