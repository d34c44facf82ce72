// Every lone CR and lone LF becomes CR LF; a lead byte of a double-byte code
// page keeps the byte after it, whatever it is.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Printable.h"
#include "text/LineBreaks.h"

using namespace std::string_literals;

namespace {

LeadByteSet DoubleByteLeads() {
  LeadByteSet set;
  for (std::size_t b = 0x81; b <= 0xFE; ++b) set.set(b);
  return set;
}

struct Case {
  std::string input;
  std::string withoutLeadBytes;
  std::string withLeadBytes;
};

}  // namespace

TEST(NormalisingLineBreaks, TurnsEveryLoneCrAndLfIntoCrLf) {
  const std::vector<Case> cases = {
      {"", "", ""},
      {"abc", "abc", "abc"},
      {"a\nb\rc\r\nd\n\re", "a\r\nb\r\nc\r\nd\r\n\r\ne", "a\r\nb\r\nc\r\nd\r\n\r\ne"},
      {"\n\r", "\r\n\r\n", "\r\n\r\n"},
      {"\r\r\n", "\r\n\r\n", "\r\n\r\n"},
      {"\n\n", "\r\n\r\n", "\r\n\r\n"},
      {"\r", "\r\n", "\r\n"},
      {"x\n", "x\r\n", "x\r\n"},
      {"x\r\n", "x\r\n", "x\r\n"},
      {"a\0\nb\0"s, "a\0\r\nb\0"s, "a\0\r\nb\0"s},
      // A CR or LF right after a lead byte belongs to its character.
      {"\x81\n", "\x81\r\n", "\x81\n"},
      {"\x81\r\n", "\x81\r\n", "\x81\r\r\n"},
      {"\x81\rx", "\x81\r\nx", "\x81\rx"},
      {"\x81\x81\n", "\x81\x81\r\n", "\x81\x81\r\n"},
      {"\x81" "a\n", "\x81" "a\r\n", "\x81" "a\r\n"},
      // A lead byte that ends the input is kept as it is.
      {"\n\x81", "\r\n\x81", "\r\n\x81"},
      {"\x81", "\x81", "\x81"},
      {"\xFF\n", "\xFF\r\n", "\xFF\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Printable(c.input));
    for (const bool lead : {false, true}) {
      SCOPED_TRACE(lead ? "double-byte lead set" : "empty lead set");
      const LeadByteSet set = lead ? DoubleByteLeads() : LeadByteSet{};
      const std::string& expected = lead ? c.withLeadBytes : c.withoutLeadBytes;
      std::string bytes = c.input;
      EXPECT_EQ(CountLoneBreaks(bytes, set), expected.size() - c.input.size());
      NormaliseLineBreaks(bytes, set);
      EXPECT_EQ(Printable(bytes), Printable(expected));
    }
  }
}

TEST(NormalisingLineBreaks, LeavesTextWithOnlyCrLfInPlace) {
  for (const bool lead : {false, true}) {
    // Without lead bytes the LF after 0x81 would stand alone.
    std::string bytes = (lead ? "first\r\nsecond \x81\n\r\n"s : "first\r\nsecond\r\n"s) +
                        std::string(100, 'x');
    const LeadByteSet set = lead ? DoubleByteLeads() : LeadByteSet{};
    const std::string before = bytes;
    const char* data = bytes.data();
    NormaliseLineBreaks(bytes, set);
    EXPECT_EQ(bytes, before);
    EXPECT_EQ(bytes.data(), data) << "the text was copied although nothing changed";
  }
}

// Long texts are scanned in blocks; a break split across two blocks, or one at
// either edge of a block, must come out the same as anywhere else.
TEST(NormalisingLineBreaks, TreatsBreaksAlikeAtEveryPositionOfALongText) {
  const std::vector<std::pair<std::string, std::string>> breaks = {
      {"\r\n", "\r\n"}, {"\r", "\r\n"}, {"\n", "\r\n"}, {"\n\r", "\r\n\r\n"}, {"\r\r\n", "\r\n\r\n"}};
  for (const auto& [in, out] : breaks) {
    for (std::size_t at = 0; at + in.size() <= 200; ++at) {
      SCOPED_TRACE(Printable(in) + " at " + std::to_string(at));
      std::string bytes(200, 'x');
      bytes.replace(at, in.size(), in);
      std::string expected(200, 'x');
      expected.replace(at, in.size(), out);
      EXPECT_EQ(CountLoneBreaks(bytes, {}), expected.size() - bytes.size());
      NormaliseLineBreaks(bytes, {});
      ASSERT_EQ(Printable(bytes), Printable(expected));
    }
  }
}
