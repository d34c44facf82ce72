// A text put into the window comes back exactly after "Vextrel" and then
// "UnVextrel", with disguised prose shown in between and no work file left.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "tests/common/Desktop.h"

namespace e2e {
namespace {

struct Sample {
  const char* name;
  std::string text;
};

std::string LongText() {
  // A few hundred KB of varied lines, some of them non-ASCII.
  static const char* const words[] = {"river", "lantern", "über", "quiet", "naïve", "mill", "東京", "map",
                                      "nine", "🙂", "harbour", "-", "42", "café", "north"};
  std::string text;
  unsigned seed = 7;
  while (text.size() < 300 * 1024) {
    seed = seed * 1103515245u + 12345u;
    text += words[(seed >> 16) % std::size(words)];
    text += (seed >> 8) % 11 == 0 ? "\n" : " ";
  }
  return text;
}

// Disguised text reads as words: letters, blanks and prose's punctuation, and
// next to nothing else (a uuencoded file is a third digits and signs).
bool LooksLikeProse(const std::string& text) {
  size_t letters = 0, other = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalpha(c)) ++letters;
    else if (std::string_view(" \n,.;:!?'\"-").find(ch) == std::string_view::npos) ++other;
  }
  return letters > 20 && other * 50 < letters;
}

class RoundTrip : public testing::TestWithParam<Sample> {};

TEST_P(RoundTrip, EncodeShowsProseAndDecodeGivesTheTextBack) {
  const std::string& text = GetParam().text;
  TempFolder work;
  Desktop desktop(work.Path());
  desktop.SetText(text);
  ASSERT_EQ(desktop.Text(), text) << "the editor did not take the text";

  desktop.Click(Button::Vextrel);
  const auto disguised = desktop.WaitForTextOtherThan(text);
  ASSERT_TRUE(disguised) << "no result; message: " << desktop.WaitForMessage(1s).value_or("none");
  EXPECT_TRUE(LooksLikeProse(*disguised)) << disguised->substr(0, 400);
  EXPECT_EQ(WorkFilesIn(work.Path()), std::vector<std::string>{});

  desktop.Click(Button::UnVextrel);
  const auto plain = desktop.WaitForTextOtherThan(*disguised);
  if (text.empty() || plain) {
    EXPECT_EQ(plain.value_or(""), text);
  } else {
    ADD_FAILURE() << "no result; message: " << desktop.WaitForMessage(1s).value_or("none");
  }
  EXPECT_FALSE(desktop.MessageBoxWindow()) << "a message box is up";
  EXPECT_EQ(WorkFilesIn(work.Path()), std::vector<std::string>{});
  EXPECT_EQ(desktop.Close(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RoundTrip,
    testing::Values(Sample{"MultiLine", "Meet me at the old mill at nine.\nBring the map.\n\n  Indented, last line"},
                    Sample{"NonAscii", "Crème brûlée für Åsa\n東京で会いましょう\nemoji 🙂🚀 and ñ"},
                    Sample{"Empty", ""},
                    Sample{"BlankFirstLines", "\n\n\nafter three blank lines\n"},
                    Sample{"LongPasted", LongText()}),
    [](const testing::TestParamInfo<Sample>& p) { return std::string(p.param.name); });

// The same disguised text pasted twice: the first is turned back, and one
// message says that more followed and was not read.
TEST(SecondText, ASecondDisguisedTextIsToldOfAndTheFirstTurnedBack) {
  const std::string text = "Meet me at the old mill at nine.\nBring the map.";
  TempFolder work;
  Desktop desktop(work.Path());
  desktop.SetText(text);
  desktop.Click(Button::Vextrel);
  auto disguised = desktop.WaitForTextOtherThan(text);
  ASSERT_TRUE(disguised) << "no result; message: " << desktop.WaitForMessage(1s).value_or("none");
  while (!disguised->empty() && disguised->back() == '\n') disguised->pop_back();
  const auto lastLine = std::count(disguised->begin(), disguised->end(), '\n') + 1;
  const std::string twice = *disguised + "\n" + *disguised;
  desktop.SetText(twice);
  ASSERT_EQ(desktop.Text(), twice);

  desktop.Click(Button::UnVextrel);
  const auto told = desktop.WaitForMessage();
  ASSERT_TRUE(told) << "no message box";
  EXPECT_EQ(*told, "Only the first disguised message in this text was turned back: another follows it.\n\n"
                   "The text was turned back.\n\ntexto.exe: warning: Z.txt: more disguised text follows after line " +
                       std::to_string(lastLine) + " and was not read");
  ASSERT_TRUE(desktop.DismissMessage());
  EXPECT_FALSE(WaitUntil([&] { return desktop.MessageBoxWindow().has_value(); }, 1500ms))
      << "a second message box: " << desktop.WaitForMessage(1s).value_or("");
  EXPECT_EQ(desktop.Text(), text);
  EXPECT_EQ(WorkFilesIn(work.Path()), std::vector<std::string>{});
  EXPECT_EQ(desktop.Close(), 0);
}

}  // namespace
}  // namespace e2e
