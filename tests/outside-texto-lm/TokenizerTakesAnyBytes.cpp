#include <gtest/gtest.h>

#include <iterator>
#include <random>

#include "LmFixtures.h"

namespace {

using lm_test::Fixture;

TEST(TokenizerTakesAnyBytes, AndDecodesThemBackExactly) {
  const auto tokenizer = lm_test::LoadOrFail(Fixture("model"));
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    const std::string bytes = lm_test::RandomBytes(seed % 50 == 0 ? 20000 : seed % 37, seed);
    SCOPED_TRACE(seed);
    const auto ids = tokenizer.Encode(bytes);
    ASSERT_EQ(tokenizer.Decode(ids), bytes);
    ASSERT_TRUE(tokenizer.IsCanonical(ids));
  }
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(tokenizer.Decode(tokenizer.Encode(all)), all);
  EXPECT_TRUE(tokenizer.Encode("").empty());
}

// Short texts of the bytes where pieces start or not: spaces of both
// kinds, white space that a UTF-8 character completes (U+00A0, U+0085,
// U+2028, U+3000), apostrophes before the letters of contractions.
std::string TrickyText(std::mt19937& random) {
  static const char* const bits[] = {" ", " ", "  ", "x", "a", "'", "s", "l", "e", "r", "\n", "\t", "1", ".",
                                     "\xc2", "\xa0", "\x85", "\xe3", "\x80", "\xe2", "\xa8"};
  std::string text;
  for (auto n = random() % 12 + 1; n > 0; --n) text += bits[random() % std::size(bits)];
  return text;
}

// The quick tests of an appended token (one, or all at once) must say what
// encoding the whole text again says, for every token after every prefix of real encodings
// and after the encodings of tricky texts.
TEST(TokenizerTakesAnyBytes, TellsAtOnceWhetherAnAppendedTokenKeepsTheEncoding) {
  const auto tokenizer = lm_test::LoadOrFail(Fixture("model"));
  std::size_t broken = 0, kept = 0;
  std::vector<std::uint8_t> keeps;
  const auto check_every_next = [&](std::vector<std::uint32_t> prefix) {
    tokenizer.CanonicalNext(prefix, &keeps);
    ASSERT_EQ(keeps.size(), tokenizer.Size());
    for (std::uint32_t next = 0; next < tokenizer.Size(); ++next) {
      prefix.push_back(next);
      const bool whole = tokenizer.IsCanonical(prefix);
      prefix.pop_back();
      const auto said = [&] {
        return "after " + testing::PrintToString(tokenizer.Decode(prefix)) + " comes " +
               testing::PrintToString(std::string(tokenizer.TokenBytes(next)));
      };
      ASSERT_EQ(tokenizer.StaysCanonical(prefix, next), whole) << said();
      ASSERT_EQ(keeps[next] == 1, whole) << said();
      ++(whole ? kept : broken);
    }
  };
  for (const char* name : {"prose.txt", "unicode.txt", "ill-formed.txt", "whitespace.txt"}) {
    SCOPED_TRACE(name);
    const auto ids = tokenizer.Encode(ReadBytes(Fixture(name).string()));
    for (std::size_t cut = 0; cut <= ids.size(); cut += (cut < 40 ? 1 : 7)) {
      // Not every prefix of a canonical encoding is one ("  " may be one
      // token where a space of it belongs to the next word): the writer
      // only ever has canonical ones.
      const std::vector<std::uint32_t> prefix(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(cut));
      if (tokenizer.IsCanonical(prefix)) check_every_next(prefix);
    }
  }
  std::mt19937 random(7);
  for (int i = 0; i < 400; ++i) check_every_next(tokenizer.Encode(TrickyText(random)));
  // Both answers came up often.
  EXPECT_GT(kept, 1000u);
  EXPECT_GT(broken, 1000u);
  EXPECT_FALSE(tokenizer.StaysCanonical({}, static_cast<std::uint32_t>(tokenizer.Size())));
}

}  // namespace
