// Sealed texts: only the passphrase turns them back, nothing of the data
// shows without it, and every change but a mail's is refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "TextoSamples.h"
#include "texto.h"
#include "texto_chunks.h"
#include "texto_format3.h"
#include "texto_passphrase.h"
#include "texto_passphrase_rule.h"
#include "texto_seal.h"

namespace {

using Kind = texto::RevealError::Kind;
using texto::Passphrase;
using texto_test::RandomBytes;

std::string Repeated(std::size_t size) {
  std::string out;
  while (out.size() < size) out += texto_test::Letter() + std::to_string(out.size());
  out.resize(size);
  return out;
}

const Passphrase& Key() {
  static const Passphrase key("a lamp in the orchard at dusk");
  return key;
}

std::string Open(const std::string& text, const Passphrase* passphrase, texto::RevealNotes* notes = nullptr) {
  texto::RevealNotes ignored;
  return texto::Reveal(text, texto::kDefaultMaxSize, notes ? *notes : ignored, passphrase);
}

// What a reveal that must fail throws: its kind and message, or nothing
// when it gave data back.
struct Refusal {
  std::optional<Kind> kind;
  std::string message;
};
Refusal RefusalOf(const std::string& text, const Passphrase* passphrase) {
  try {
    Open(text, passphrase);
  } catch (const texto::RevealError& e) {
    return {e.kind(), e.what()};
  }
  return {};
}

// What the data of the tests below holds: a line no text or message would
// have by chance, and random bytes.
const std::string& Secret() {
  static const std::string secret = "Meet me at the old mill at nine.\n" + RandomBytes(300, 43);
  return secret;
}

// Whether the line, or any run of 8 of the random bytes, stands in `where`.
bool ShowsAnyOfTheSecret(const std::string& where) {
  const std::string& data = Secret();
  const std::size_t line = data.find('\n') + 1;
  if (where.find(data.substr(0, line - 2)) != std::string::npos) return true;
  for (std::size_t at = line; at + 8 <= data.size(); ++at)
    if (where.find(data.substr(at, 8)) != std::string::npos) return true;
  return false;
}

TEST(TextoSealed, GivesBackExactlyTheBytesOfEveryKindOfInput) {
  std::string allBytes;
  for (int i = 0; i < 256; ++i) allBytes.push_back(static_cast<char>(i));
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"one byte", "x"},
      {"a letter", texto_test::Letter()},
      {"every byte value", allBytes + allBytes},
      // Raw chunks, and chunks packed small (text of many chunks costs
      // little time).
      {"one full chunk of random bytes and one byte more", RandomBytes(texto::chunks::kChunkData + 1, 42)},
      {"exactly three chunks", Repeated(texto::chunks::kChunkData * 3)},
      {"three chunks and a little", Repeated(texto::chunks::kChunkData * 3 + 1000)},
  };
  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    const std::string text = texto::Disguise(data, &Key());
    EXPECT_EQ(Open(text, &Key()), data);
    // Fed a piece at a time, as texto.exe feeds it, across the chunks' ends.
    texto::format3::Writer writer(&Key());
    std::string pieces;
    for (std::size_t at = 0; at < data.size(); at += 65536)
      writer.Put(std::string_view(data).substr(at, 65536), false, pieces);
    writer.Put({}, true, pieces);
    EXPECT_EQ(Open(pieces, &Key()), data);
  }
}

TEST(TextoSealed, DiffersEachTimeUnlessTheTestsFixTheRandomSource) {
  const std::string data = texto_test::Letter();
  EXPECT_NE(texto::Disguise(data, &Key()), texto::Disguise(data, &Key()));
  texto_test::FixRandomSource();
  const std::string first = texto::Disguise(data, &Key());
  texto_test::FixRandomSource();
  const std::string second = texto::Disguise(data, &Key());
  texto_test::UnfixRandomSource();
  EXPECT_EQ(first, second);
  EXPECT_NE(texto::Disguise(data, &Key()), first);
}

// Without the passphrase nothing of the data is given, in the data or in
// the message; a passphrase given to a text that is not sealed is no bar.
TEST(TextoSealed, WithoutItsPassphraseNothingOfTheDataShows) {
  const std::string& data = Secret();
  const std::string text = texto::Disguise(data, &Key());
  ASSERT_FALSE(ShowsAnyOfTheSecret(text));
  const Passphrase wrong("a lamp in the orchard at dawn"), changedCase("A lamp in the orchard at dusk");
  const struct {
    const char* name;
    const Passphrase* passphrase;
    Kind kind;
    std::string message;
  } cases[] = {
      {"none", nullptr, Kind::Sealed, "sealed with a passphrase; give it with -p or --passphrase-file"},
      {"a wrong one", &wrong, Kind::WrongPassphrase, "wrong passphrase, or the text was changed"},
      {"one letter's case changed", &changedCase, Kind::WrongPassphrase, "wrong passphrase, or the text was changed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Refusal refusal = RefusalOf(text, c.passphrase);
    ASSERT_TRUE(refusal.kind);
    EXPECT_EQ(*refusal.kind, c.kind);
    EXPECT_EQ(refusal.message, c.message);
  }
  // Revealed, and the notes say it was not sealed, so the user is told.
  texto::RevealNotes notes;
  EXPECT_EQ(Open(texto::Disguise(data), &wrong, &notes), data);
  EXPECT_FALSE(notes.sealed);
  EXPECT_EQ(Open(text, &Key(), &notes), data);
  EXPECT_TRUE(notes.sealed);
}

// A change a mail makes lies below the words and is read through; any other
// change is refused, never turned into other data.
TEST(TextoSealed, EveryChangeButAMailsIsRefused) {
  const std::string data = Secret() + RandomBytes(2000, 44);
  const std::string text = texto::Disguise(data, &Key());
  const std::string second = texto::Disguise(RandomBytes(500, 45), &Key());
  const auto words = texto_test::WordsOf(text);
  const auto sentences = texto_test::SentencesOf(text);
  ASSERT_GT(words.size(), 200u);
  ASSERT_GE(sentences.size(), 12u);
  // Paragraphs: the text between blank lines.
  std::vector<std::string> paragraphs;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find("\n\n", at), text.size());
    paragraphs.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_GE(paragraphs.size(), 3u);
  const auto& w = words[words.size() / 2];
  const std::string other = w.text == "the" ? "a" : "the";
  std::string reordered = paragraphs[1] + "\n\n" + paragraphs[0];
  for (std::size_t k = 2; k < paragraphs.size(); ++k) reordered += "\n\n" + paragraphs[k];
  ASSERT_GE(paragraphs.size(), 6u);
  const std::size_t middle = paragraphs.size() / 2;
  std::string middleMoved = paragraphs[0];
  for (std::size_t k = 1; k < paragraphs.size(); ++k)
    middleMoved += "\n\n" + paragraphs[k == middle ? middle + 1 : k == middle + 1 ? middle : k];
  // Only a change in the first words, before the text's start is certain,
  // leaves no disguised text at all; any later one is damage.
  const struct {
    const char* name;
    std::string changed;
    bool early = false;
  } refused[] = {
      {"a changed word", text.substr(0, w.begin) + other + text.substr(w.end)},
      {"a word left out", text.substr(0, w.begin) + text.substr(words[words.size() / 2 + 1].begin)},
      {"cut after its middle", text.substr(0, words[words.size() / 2].begin)},
      {"its last sentence gone", text.substr(0, text.rfind(sentences.back()))},
      {"the first two paragraphs swapped", reordered, true},
      {"two paragraphs in the middle swapped", middleMoved},
      // A sentence of the text's own may open with a quote mark and a blank
      // line, which would put its words after the text rather than on its
      // last line: these words stand on that line whatever the text is.
      {"words appended to its last line", text.substr(0, text.size() - 1) + " And so it ended.\n"},
      {"another sealed text's end in place of its own",
       text.substr(0, text.rfind(sentences.back())) + second.substr(second.rfind(texto_test::SentencesOf(second).back()))},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.changed, text);
    const Refusal refusal = RefusalOf(c.changed, &Key());
    ASSERT_TRUE(refusal.kind) << "revealed without complaint";
    if (!c.early) {
      EXPECT_NE(*refusal.kind, Kind::NotDisguised) << refusal.message;
    }
    EXPECT_FALSE(ShowsAnyOfTheSecret(refusal.message)) << refusal.message;
  }
  // Mail's doing: read through.
  std::string quoted = "> ", upper, rewrapped, crlf;
  for (std::size_t i = 0; i < text.size(); ++i) {
    quoted += text[i];
    if (text[i] == '\n' && i + 1 < text.size()) quoted += "> ";
    upper += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    rewrapped += text[i] == '\n' ? ' ' : text[i];
    if (text[i] == ' ' && i % 5 == 0) rewrapped += '\n';
    crlf += text[i] == '\n' ? std::string("\r\n") : std::string(1, text[i]);
  }
  for (const std::string& changed : {quoted, upper, rewrapped, crlf, "Dear Margaret,\n\n" + text + "\nHelen\n"})
    EXPECT_EQ(Open(changed, &Key()), data);
  // A second sealed text after it is told of, as for any text.
  texto::RevealNotes notes;
  EXPECT_EQ(Open(text + "\n" + second, &Key(), &notes), data);
  EXPECT_EQ(notes.moreAfterLine, static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
}

// A letter's carried bytes grow by the seal's opening and the stream's 17
// bytes a message, less the checksums a sealed text needs none of.
TEST(TextoSealed, AddsAtMostSixtyFourCarriedBytesToALetter) {
  const std::string letter = Repeated(1024);
  ASSERT_EQ(letter.size(), 1024u);
  std::string plain, sealed;
  texto::chunks::Writer(texto::chunks::kDialogue).Put(letter, true, plain);
  texto::chunks::Writer(texto::chunks::kDialogue, &Key()).Put(letter, true, sealed);
  EXPECT_LE(sealed.size(), plain.size() + 64);
  texto::chunks::Reader reader(texto::kDefaultMaxSize, &Key());
  std::string out;
  EXPECT_EQ(reader.Put(sealed, out), texto::chunks::Reader::State::Done);
  EXPECT_EQ(out, letter);
}

// The sealed stream refuses, below the words, what no mail does: a message
// moved, repeated, cut off or added after the last; a key derivation that
// asks for too much.
TEST(TextoSealed, TheStreamRefusesMovedCutOrExtraMessages) {
  using State = texto::chunks::Reader::State;
  const std::string data = RandomBytes(3 * texto::chunks::kChunkData, 46);
  std::string carried;
  texto::chunks::Writer(texto::chunks::kDialogue, &Key()).Put(data, true, carried);
  // Where each message starts: unmasked, the lengths are easy to follow.
  const auto read = [](const std::string& bytes, std::string* out = nullptr) {
    texto::chunks::Reader reader(texto::kDefaultMaxSize, &Key());
    std::string ignored;
    return reader.Put(bytes, out ? *out : ignored);
  };
  std::string whole;
  ASSERT_EQ(read(carried, &whole), State::Done);
  ASSERT_EQ(whole, data);
  const std::size_t opening = texto::chunks::kOpeningSize + texto::chunks::kSealingSize;
  std::string flipped = carried;
  flipped[opening + 1000] = static_cast<char>(flipped[opening + 1000] ^ 1);
  std::string given;
  EXPECT_EQ(read(flipped, &given), State::WrongPassphrase);
  EXPECT_EQ(given, "");
  std::string salted = carried;
  salted[texto::chunks::kOpeningSize + 5] = static_cast<char>(salted[texto::chunks::kOpeningSize + 5] ^ 1);
  EXPECT_EQ(read(salted), State::WrongPassphrase);
  EXPECT_EQ(read(carried.substr(0, carried.size() - 1)), State::NeedMore);
  // A header whose key derivation asks for more than a reader gives: more
  // memory than 64 MiB, or more work than 16 passes of 16 MiB (5 passes of
  // 64 MiB), or no pass at all. The cost's two bytes (passes, then memory)
  // are masked like all after the seed.
  const struct {
    unsigned passes, memoryLog2KiB;
  } costs[] = {{3, texto::seal::kMostMemoryLog2KiB + 1}, {5, 16}, {texto::seal::kMostPasses + 1, 13}, {0, 16}};
  for (const auto& cost : costs) {
    SCOPED_TRACE(std::to_string(cost.passes) + " passes, 2^" + std::to_string(cost.memoryLog2KiB) + " KiB");
    texto::frame::Stream mask(static_cast<std::uint32_t>(static_cast<unsigned char>(carried[0])) << 24 |
                              static_cast<std::uint32_t>(static_cast<unsigned char>(carried[1])) << 16 |
                              static_cast<std::uint32_t>(static_cast<unsigned char>(carried[2])) << 8 |
                              static_cast<unsigned char>(carried[3]));
    std::string costly = carried;
    for (std::size_t i = 4; i < texto::chunks::kOpeningSize + 2; ++i) {
      const unsigned char key = mask.Next();
      if (i == texto::chunks::kOpeningSize) costly[i] = static_cast<char>(cost.passes ^ key);
      if (i == texto::chunks::kOpeningSize + 1) costly[i] = static_cast<char>(cost.memoryLog2KiB ^ key);
    }
    EXPECT_EQ(read(costly), State::Damaged);
  }
  // The costliest it gives, and what new texts take, are read.
  for (const texto::seal::KeyCost cost : {texto::seal::kMostCost, texto::seal::kWriteCost}) {
    EXPECT_TRUE(texto::seal::Acceptable(cost));
  }
}

TEST(TextoPassphraseRule, RefusesTheEmptyOneAndWarnsOfWeakOnes) {
  const struct {
    std::string passphrase;
    bool refused, warned;
  } cases[] = {
      {"", true, false},
      {"x", false, true},
      {"hunter2", false, true},
      {"elevenchars", false, true},
      {"aaaaaaaaaaaaaaaaaaaa", false, true},
      {"abababababababab", false, true},
      {"abcdabcdabcdabcd", false, true},
      {"twelve chars", false, false},
      {"correct horse battery staple", false, false},
      // What a field would show otherwise, or drop, and what would then
      // seal differently from what was shown: refused.
      {"x\nmuch longer strong words here 8841", true, false},
      {"x\r\nmuch longer strong words here 8841", true, false},
      {"tab\tseparated strong words", true, false},
      {"a bell \a in strong words", true, false},
      {"next line \xc2\x85 in strong words", true, false},
      {"line \xe2\x80\xa8 separator words", true, false},
      {"caf\xe9 latin one strong words", true, false},
      {"caf\xc3\xa9 \xe2\x98\x95 in the orchard", false, false},
      // Characters, not bytes: eleven letters of Cyrillic are 22 bytes.
      {"\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c\xd0\xba\xd0\xb0\xd0\xbc\xd0\xb8\xd1\x80", false, true},
      {"\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c \xd0\xbc\xd0\xb8\xd1\x80\xd0\xb0\xd0\xb9", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.passphrase);
    EXPECT_EQ(!texto::PassphraseProblem(c.passphrase).empty(), c.refused);
    if (!c.refused) {
      EXPECT_EQ(!texto::PassphraseWarning(c.passphrase).empty(), c.warned);
    }
  }
  EXPECT_EQ(texto::PassphraseProblem(""), "the passphrase is empty");
}

TEST(TextoPassphrase, MovesAndComparesWithoutCopies) {
  Passphrase a("same words"), b("same words"), c("other words");
  EXPECT_TRUE(a.SameAs(b));
  EXPECT_FALSE(a.SameAs(c));
  Passphrase moved(std::move(a));
  EXPECT_EQ(moved.View(), "same words");
  EXPECT_TRUE(a.empty());
  moved.Append("\r\n");
  moved.DropBack(2);
  EXPECT_TRUE(moved.SameAs(b));
  moved.Clear();
  EXPECT_TRUE(moved.empty());
}

}  // namespace
