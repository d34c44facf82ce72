#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "TextoSamples.h"
#include "texto.h"
#include "texto_format3.h"

namespace {

using namespace std::string_literals;
using texto_test::RandomBytes;

struct Case {
  const char* name;
  std::string data;
};

std::string AllByteValues() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

std::string Repeated(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(TextoRoundTrip, GivesBackExactlyTheBytesOfEveryKindOfInput) {
  const std::vector<Case> cases = {
      {"empty", ""},
      {"one byte", "x"},
      {"one NUL", "\0"s},
      {"44 bytes", RandomBytes(44, 1)},
      {"45 bytes", RandomBytes(45, 2)},
      {"46 bytes", RandomBytes(46, 3)},
      {"NUL bytes", Repeated("\0"s, 1000)},
      {"all byte values", AllByteValues()},
      {"CR LF text", "BEGIN\r\nfirst line\r\nsecond line\r\n"},
      {"LF text", "BEGIN\nfirst line\nsecond line\n"},
      {"invalid UTF-8", "caf\xe9 \xc3\x28 \xff\xfe \xed\xa0\x80 end"},
      {"an English letter", texto_test::Letter()},
      {"compressible bytes just over the plain size", Repeated("ab", 9)},
      {"three megabytes of random data", RandomBytes(3 << 20, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = texto::Disguise(c.data);
    ASSERT_EQ(texto::Reveal(text), c.data);
  }
}

TEST(TextoRoundTrip, TheSameDataAlwaysGivesTheSameText) {
  std::string data = RandomBytes(5000, 5);
  EXPECT_EQ(texto::Disguise(data), texto::Disguise(data));
  // No passphrase: the very same text, nothing random in it.
  EXPECT_EQ(texto::Disguise(data, nullptr), texto::Disguise(data));
  EXPECT_NE(texto::Disguise(data), texto::Disguise(RandomBytes(5000, 6)));
}

// Texts written by earlier versions of the tool keep giving back their data,
// byte for byte: the word-list format, the first language-model format, the
// novels' format with its first rules for marks; and texts of today's
// format as this version wrote them. Texts of the novels' format are also
// written again to the byte by today's writer under their rules, which every
// later version must still read. Sealed texts reveal with the passphrase
// beside them (its first line), each at the key cost it was made with, and
// are made again to the byte with the
// random source fixed as when they were made (TEXTO_WRITE_SEALED_FIXTURES=1
// in the environment writes them anew, for a deliberate change of format).
TEST(TextoRoundTrip, TextsOfEarlierFormatsStillReveal) {
  struct Fixture {
    const char* folder;
    const char* name;
    std::optional<texto::Punctuation> rules;  // the novels' format
    bool sealed = false;
    texto::seal::KeyCost cost = texto::seal::kWriteCost;
  };
  const auto first = texto::Punctuation::kFirst, dialogue = texto::Punctuation::kDialogue;
  const Fixture fixtures[] = {
      {"format1", "letter", {}},
      {"format1", "binary", {}},
      {"format1", "one-byte", {}},
      {"format2", "letter", {}},
      {"format2", "binary", {}},
      {"format2", "one-byte", {}},
      {"format2", "long-letter", {}},
      {"format2", "empty", {}},
      {"format2", "unicode", {}},
      {"format3", "letter", first},
      {"format3", "binary", first},
      {"format3", "one-byte", first},
      {"format3", "empty", first},
      {"format3", "unicode", first},
      {"format3-dialogue", "letter", dialogue},
      {"format3-dialogue", "binary", dialogue},
      {"format3-dialogue", "one-byte", dialogue},
      {"format3-dialogue", "empty", dialogue},
      {"format3-dialogue", "unicode", dialogue},
      {"format3-sealed", "letter", {}, true, texto::seal::kFirstWriteCost},
      {"format3-sealed", "binary", {}, true, texto::seal::kFirstWriteCost},
      {"format3-sealed", "empty", {}, true, texto::seal::kFirstWriteCost},
      {"format3-sealed-64m", "letter", {}, true},
      {"format3-sealed-64m", "binary", {}, true},
  };
  const std::string line = texto_test::ReadFixture("format3-sealed/passphrase.txt");
  const texto::Passphrase passphrase(line.substr(0, line.find('\n')));
  ASSERT_FALSE(passphrase.empty());
  for (const auto& [folder, name, rules, sealed, cost] : fixtures) {
    const std::string base = std::string(folder) + "/" + name;
    SCOPED_TRACE(base);
    std::string text = texto_test::ReadFixture(base + ".txt");
    const std::string data = texto_test::ReadFixture(base + ".data");
    texto::RevealNotes notes;
    if (sealed) {
      texto_test::FixRandomSource();
      std::string again;
      texto::format3::Writer(texto::NovelModel::Novels(), texto::Punctuation::kDialogue, &passphrase, cost)
          .Put(data, true, again);
      texto_test::UnfixRandomSource();
      if (std::getenv("TEXTO_WRITE_SEALED_FIXTURES")) {
        std::ofstream(std::string(TEXTO_FIXTURES_DIR) + "/" + base + ".txt", std::ios::binary) << again;
        text = again;
      }
      EXPECT_EQ(again, text);
      EXPECT_THROW(texto::Reveal(text), texto::RevealError);
    }
    ASSERT_FALSE(text.empty());
    if (!sealed) {
      EXPECT_EQ(texto::Reveal(text), data);
    }
    // With the passphrase every text reveals: one that is not sealed has no
    // need of it.
    EXPECT_EQ(texto::Reveal(text, texto::kDefaultMaxSize, notes, &passphrase), data);
    if (rules) {
      EXPECT_EQ(texto::format3::Disguise(data, texto::NovelModel::Novels(), *rules), text);
    }
  }
}

// The size goals are measured by the benchmark; this only catches a codec
// that stopped compressing or lost most of its bits per word.
TEST(TextoRoundTrip, TextStaysWithinLooseSizeBounds) {
  std::string letter = texto_test::Letter();
  std::string random = RandomBytes(20000, 7);
  EXPECT_LT(texto::Disguise(letter).size(), letter.size() * 5);
  EXPECT_LT(texto::Disguise(random).size(), random.size() * 10);
}

}  // namespace
