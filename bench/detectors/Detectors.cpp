#include "Detectors.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "Features.h"
#include "NaiveBayes.h"
#include "ThresholdRule.h"
#include "WindowMeasures.h"

namespace detectors {
namespace {

constexpr std::size_t kFunctionWords = 20;

using Classifier = std::function<Kind(const Window&)>;
using Measure = std::function<double(const Window&)>;
using FeatureFn = std::vector<std::string> (*)(const Window&);

void Report(const std::string& name, const std::vector<Labelled>& test, const Classifier& classify) {
  std::size_t right = 0;
  for (const Labelled& item : test)
    if (classify(*item.window) == item.kind) ++right;
  const double accuracy = 100.0 * static_cast<double>(right) / static_cast<double>(test.size());
  std::printf("%-58s %6.1f%%  %zu test windows\n", name.c_str(), accuracy, test.size());
}

void RunNaiveBayes(const std::string& name, FeatureFn features, const Split& split) {
  NaiveBayes model;
  for (const Labelled& item : split.train) model.Train(features(*item.window), item.kind);
  Report(name, split.test, [&](const Window& w) { return model.Classify(features(w)); });
}

ThresholdRule FitRule(const Split& split, const Measure& measure) {
  std::vector<double> scores;
  std::vector<Kind> kinds;
  for (const Labelled& item : split.train) {
    scores.push_back(measure(*item.window));
    kinds.push_back(item.kind);
  }
  return FitThreshold(scores, kinds);
}

void RunRule(const std::string& name, const Split& split, const Measure& measure, const char* thresholdFormat) {
  const ThresholdRule rule = FitRule(split, measure);
  char threshold[48];
  if (std::isinf(rule.below))
    std::snprintf(threshold, sizeof threshold, "always");
  else
    std::snprintf(threshold, sizeof threshold, thresholdFormat, rule.below);
  Report(name + " (" + threshold + ")", split.test, [&](const Window& w) { return rule.Classify(measure(w)); });
}

}  // namespace

Split SplitWindows(const std::vector<Window>& prose, const std::vector<Window>& disguised, std::size_t count,
                   std::mt19937_64& generator) {
  Split split;
  for (const auto* windows : {&prose, &disguised}) {
    const Kind kind = windows == &prose ? Kind::Prose : Kind::Disguised;
    std::vector<const Window*> chosen;
    for (const Window& window : *windows) chosen.push_back(&window);
    Shuffle(chosen, generator);
    chosen.resize(count);
    const std::size_t train = count * 7 / 10;
    for (std::size_t i = 0; i < count; ++i) (i < train ? split.train : split.test).push_back({chosen[i], kind});
  }
  return split;
}

void RunDetectors(const Split& split) {
  RunNaiveBayes("naive Bayes, word unigrams", WordUnigrams, split);
  RunNaiveBayes("naive Bayes, word pairs", WordPairs, split);
  RunNaiveBayes("naive Bayes, character trigrams", CharacterTrigrams, split);

  // The function words are the real prose's commonest, learnt like the rest
  // from the training windows only.
  std::vector<const Window*> trainingProse;
  for (const Labelled& item : split.train)
    if (item.kind == Kind::Prose) trainingProse.push_back(item.window);
  const std::vector<std::string> functionWords = CommonestWords(trainingProse, kFunctionWords);
  RunRule("rule: few of the 20 commonest words", split,
          [&](const Window& w) { return WordsAmong(w, functionWords); }, "fewer than %.0f");
  RunRule("rule: sentence lengths vary little", split, SentenceLengthSpread, "spread below %.2f");

  std::printf("\nthe 20 commonest words:");
  for (const std::string& word : functionWords) std::printf(" %s", word.c_str());
  std::printf("\n");
}

}  // namespace detectors
