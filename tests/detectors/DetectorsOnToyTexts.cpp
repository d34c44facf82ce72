// The detector benchmark's pieces on texts small enough to judge by eye: if
// one of them is wrong, every figure the benchmark prints is wrong with it.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "NaiveBayes.h"
#include "ThresholdRule.h"
#include "WindowMeasures.h"
#include "Windows.h"

using namespace detectors;

namespace {

std::vector<std::string> WordsOf(const std::string& text) {
  std::vector<std::string> words;
  for (const Word& word : ReadWords(text)) words.push_back(word.text);
  return words;
}

// Builds the expected lists without ReadWords, so a fault there cannot hide in both sides of a
// comparison. It cuts at spaces only and changes no letters.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    // Two spaces in a row give end equal to start, and no empty word is added.
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// Keeps the original text beside the words, because the sentence measures need the punctuation
// that the words have lost.
Window WindowOf(const std::string& text) { return Window{WordsOf(text), text}; }

}  // namespace

TEST(Words, AreLowerCasedLetterRunsWithApostrophesOnlyBetweenLetters) {
  const struct {
    std::string text;
    std::vector<std::string> words;
  } cases[] = {
      {"Don't STOP.", {"don't", "stop"}},
      {"o\xE2\x80\x99" "clock", {"o'clock"}},  // the typographic apostrophe reads as a plain one
      {"to-day\xE2\x80\x94tomorrow", {"to", "day", "tomorrow"}},
      {"the boys' hats, 'tis rock 'n' roll", {"the", "boys", "hats", "tis", "rock", "n", "roll"}},
      {"\xE2\x80\x9CYes,\xE2\x80\x9D said he", {"yes", "said", "he"}},
      {"end'", {"end"}},
      {"a\xE2\x80", {"a"}},  // a character cut short at the end of the text
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(WordsOf(c.text), c.words) << c.text;
}

TEST(Windows, HoldConsecutiveWordsWithTheirOriginalTextAndDropTheRest) {
  const std::vector<Window> windows = CutIntoWindows("One two. Three four, five six seven", 3);
  // Seven words in threes make two windows; "seven" alone cannot fill a third and is dropped.
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].words, Split("one two three"));
  EXPECT_EQ(windows[0].text, "One two. Three");
  EXPECT_EQ(windows[1].words, Split("four five six"));
  EXPECT_EQ(windows[1].text, "four, five six");
}

TEST(NaiveBayes, TellsTwoWordSetsApartAndIgnoresWordsItNeverSaw) {
  NaiveBayes model;
  for (const char* text : {"apple pear plum", "pear apple fig", "plum fig apple the"})
    model.Train(Split(text), Kind::Prose);
  for (const char* text : {"hammer saw drill", "saw chisel hammer", "drill chisel the"})
    model.Train(Split(text), Kind::Disguised);
  EXPECT_EQ(model.Classify(Split("fig pear")), Kind::Prose);
  EXPECT_EQ(model.Classify(Split("chisel drill")), Kind::Disguised);
  // Repeats count: "apple" twice, seen only in prose, outweighs a single "hammer".
  EXPECT_EQ(model.Classify(Split("apple apple hammer")), Kind::Prose);
  // "and" and "plank" were never trained, and "the" was seen once in each kind, so "saw" decides.
  EXPECT_EQ(model.Classify(Split("the saw and the plank")), Kind::Disguised);
}

TEST(ThresholdRule, IsFittedWhereItIsRightMostOften) {
  const std::vector<Kind> kinds{Kind::Disguised, Kind::Disguised, Kind::Prose, Kind::Disguised,
                                Kind::Disguised, Kind::Prose,     Kind::Prose};
  const ThresholdRule rule = FitThreshold({1, 2, 3, 4, 5, 7, 8}, kinds);
  // Below 3 gets five of seven right, above 5 six; no threshold gets all.
  EXPECT_GT(rule.below, 5);
  EXPECT_LE(rule.below, 7);
  EXPECT_EQ(rule.Classify(5), Kind::Disguised);
  EXPECT_EQ(rule.Classify(7), Kind::Prose);

  // A spread can be infinite, as the measures test below shows, so fitting has to cope with such
  // scores.
  const double infinity = std::numeric_limits<double>::infinity();
  const ThresholdRule finiteIsDisguised =
      FitThreshold({infinity, 2, infinity, 1}, {Kind::Prose, Kind::Disguised, Kind::Prose, Kind::Disguised});
  EXPECT_EQ(finiteIsDisguised.Classify(2), Kind::Disguised);
  EXPECT_EQ(finiteIsDisguised.Classify(infinity), Kind::Prose);

  // When low scores mean prose, no threshold helps and none is drawn.
  const ThresholdRule useless =
      FitThreshold({1, 2, 3, 4}, {Kind::Prose, Kind::Prose, Kind::Disguised, Kind::Disguised});
  // A cut between 2 and 3 gets none right, and one above 4 gets two, no more than calling
  // everything prose. That tie must go to prose.
  for (double score : {1.0, 2.0, 3.0, 4.0}) EXPECT_EQ(useless.Classify(score), Kind::Prose);
}

TEST(WindowMeasures, SpreadCountsOnlyWholeSentences) {
  // The first and last pieces may be cut off by the window's edges, so they are left out. Three
  // sentences of three words remain, with no spread.
  EXPECT_DOUBLE_EQ(SentenceLengthSpread(WindowOf("a b. c d e. f g h! i j k? l")), 0.0);
  // The whole sentences have 2 and 4 words: the mean is 3 and each lies 1 away, giving 1/3.
  EXPECT_DOUBLE_EQ(SentenceLengthSpread(WindowOf("a b. c d. e f g h. i")), 1.0 / 3.0);
  // An ellipsis and "?!" end no extra sentence.
  EXPECT_DOUBLE_EQ(SentenceLengthSpread(WindowOf("a... b c?! d e. f")), 0.0);
  // Only "d e f" is whole, and one sentence has no spread to measure, so the result is infinity.
  EXPECT_TRUE(std::isinf(SentenceLengthSpread(WindowOf("a b c. d e f. g"))));
}

TEST(WindowMeasures, CommonestWordsAndHowManyAWindowHolds) {
  const Window first = WindowOf("the cat and the dog");
  const Window second = WindowOf("a cat and the bird");
  // Over both windows "the" occurs three times, "and" and "cat" twice each; the tie must put "and"
  // first.
  EXPECT_EQ(CommonestWords({&first, &second}, 3), Split("the and cat"));
  // Occurrences are counted, not distinct words: "the" twice and "and" once make 3.
  EXPECT_EQ(WordsAmong(first, Split("the and")), 3.0);
}
