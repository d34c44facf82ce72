// How well simple detectors tell disguised text from real prose.
//
// Random payloads (what compressed text looks like to the disguise) go
// through the real uuencode.com and texto.exe; the result and books the
// disguise's model never saw are cut into windows of 45 words, as many of
// each kind, and split 70/30 into training and test windows. Each detector
// learns on the training windows and is scored on the test windows; a
// detector no better than a coin scores 50%.
//
// Run: bench-bin/bench_detectors [CORPUS_FOLDER] [--tools DIR] [--texto ARG]... [--seed N] [--windows N]
//   CORPUS_FOLDER holds the held-out books (by default the shared corpus
//   beside the source tree); --tools the folder of uuencode.com and
//   texto.exe (by default the build's bin folder); --texto hands texto.exe
//   one more argument before its 'IN>OUT' (to measure a setting of the
//   disguise); --windows caps the windows of each kind (by default all the
//   books give).

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "Features.h"
#include "Kind.h"
#include "NaiveBayes.h"
#include "ThresholdRule.h"
#include "ToolChain.h"
#include "WindowMeasures.h"
#include "Windows.h"

namespace {

using namespace detectors;
namespace fs = std::filesystem;

constexpr std::size_t kWindowWords = 45;
constexpr std::size_t kFunctionWords = 20;
constexpr std::size_t kPayloadSizes[] = {200, 500, 1000, 2000, 4000};
// The disguise's model is trained on the rest of the corpus; these stay out.
constexpr const char* kHeldOutBooks[] = {"1661-adventures-of-sherlock-holmes.txt", "394-cranford.txt",
                                         "2870-washington-square.txt"};

struct Options {
  fs::path corpus = VEXTREL_CORPUS_DIR;
  fs::path tools = VEXTREL_BIN_DIR;
  std::vector<std::string> textoArguments;
  std::uint64_t seed = 2026;
  std::size_t maxWindows = 0;  // 0: no cap
};

Options ReadOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--tools" && hasValue)
      options.tools = argv[++i];
    else if (arg == "--texto" && hasValue)
      options.textoArguments.push_back(argv[++i]);
    else if (arg == "--seed" && hasValue)
      options.seed = std::stoull(argv[++i]);
    else if (arg == "--windows" && hasValue)
      options.maxWindows = std::stoul(argv[++i]);
    else if (!arg.empty() && arg[0] != '-')
      options.corpus = arg;
    else
      throw std::invalid_argument("usage: bench_detectors [CORPUS_FOLDER] [--tools DIR] [--texto ARG]... [--seed N] [--windows N]");
  }
  return options;
}

std::string ReadBook(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the held-out book " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A shuffle of our own: the standard one may differ between libraries, and
// the figures must repeat everywhere for a given seed.
template <typename T>
void Shuffle(std::vector<T>& items, std::mt19937_64& generator) {
  for (std::size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[generator() % i]);
}

struct Labelled {
  const Window* window;
  Kind kind;
};

struct Split {
  std::vector<Labelled> train;
  std::vector<Labelled> test;
};

// `count` windows of each kind, chosen at random, 70% of each to train on.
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

struct DisguisedCorpus {
  std::vector<Window> windows;
  std::map<std::size_t, std::pair<std::size_t, std::size_t>> bytesBySize;  // payload size -> (payload, text)
  std::size_t payloads = 0;
};

// Disguises random payloads of each size in turn until they give `wanted`
// windows.
DisguisedCorpus MakeDisguisedWindows(const Options& options, std::size_t wanted, std::mt19937_64& generator) {
  ToolChain chain(options.tools, options.textoArguments);
  DisguisedCorpus corpus;
  while (corpus.windows.size() < wanted) {
    const std::size_t size = kPayloadSizes[corpus.payloads % std::size(kPayloadSizes)];
    std::string payload(size, '\0');
    for (char& byte : payload) byte = static_cast<char>(generator() & 0xFF);
    const std::string text = chain.Disguise(payload);
    auto windows = CutIntoWindows(text, kWindowWords);
    if (windows.empty() && size == kPayloadSizes[std::size(kPayloadSizes) - 1])
      throw std::runtime_error("a disguised text of a " + std::to_string(size) + "-byte payload holds no window");
    std::move(windows.begin(), windows.end(), std::back_inserter(corpus.windows));
    corpus.bytesBySize[size].first += size;
    corpus.bytesBySize[size].second += text.size();
    ++corpus.payloads;
  }
  return corpus;
}

double Accuracy(const std::vector<Labelled>& test, const std::function<Kind(const Window&)>& classify) {
  std::size_t right = 0;
  for (const Labelled& item : test)
    if (classify(*item.window) == item.kind) ++right;
  return 100.0 * static_cast<double>(right) / static_cast<double>(test.size());
}

void Report(const std::string& name, double accuracy, std::size_t windows) {
  std::printf("%-58s %6.1f%%  %zu test windows\n", name.c_str(), accuracy, windows);
}

using FeatureFn = std::vector<std::string> (*)(const Window&);

void RunNaiveBayes(const std::string& name, FeatureFn features, const Split& split) {
  NaiveBayes model;
  for (const Labelled& item : split.train) model.Train(features(*item.window), item.kind);
  Report(name, Accuracy(split.test, [&](const Window& w) { return model.Classify(features(w)); }),
         split.test.size());
}

ThresholdRule FitRule(const Split& split, const std::function<double(const Window&)>& measure) {
  std::vector<double> scores;
  std::vector<Kind> kinds;
  for (const Labelled& item : split.train) {
    scores.push_back(measure(*item.window));
    kinds.push_back(item.kind);
  }
  return FitThreshold(scores, kinds);
}

void RunRule(const std::string& name, const Split& split, const std::function<double(const Window&)>& measure,
             const std::function<std::string(const ThresholdRule&)>& describe) {
  const ThresholdRule rule = FitRule(split, measure);
  Report(name + " (" + describe(rule) + ")",
         Accuracy(split.test, [&](const Window& w) { return rule.Classify(measure(w)); }), split.test.size());
}

int Main(const Options& options) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<Window> prose;
  for (const char* book : kHeldOutBooks) {
    auto windows = CutIntoWindows(ReadBook(options.corpus / book), kWindowWords);
    std::move(windows.begin(), windows.end(), std::back_inserter(prose));
  }
  std::size_t count = prose.size();
  if (options.maxWindows != 0 && options.maxWindows < count) count = options.maxWindows;

  std::mt19937_64 generator(options.seed);
  const DisguisedCorpus disguised = MakeDisguisedWindows(options, count, generator);
  const Split split = SplitWindows(prose, disguised.windows, count, generator);

  std::printf("disguised text per payload byte (%zu random payloads):", disguised.payloads);
  std::size_t payloadBytes = 0, textBytes = 0;
  for (const auto& [size, bytes] : disguised.bytesBySize) {
    std::printf(" %zu B %.2f;", size, static_cast<double>(bytes.second) / static_cast<double>(bytes.first));
    payloadBytes += bytes.first;
    textBytes += bytes.second;
  }
  std::printf(" all %.2f\n", static_cast<double>(textBytes) / static_cast<double>(payloadBytes));
  std::printf("windows of %zu words: %zu of each kind, %zu to train on, %zu to test (seed %llu)\n\n", kWindowWords,
              count, split.train.size() / 2, split.test.size() / 2, static_cast<unsigned long long>(options.seed));

  RunNaiveBayes("naive Bayes, word unigrams", WordUnigrams, split);
  RunNaiveBayes("naive Bayes, word pairs", WordPairs, split);
  RunNaiveBayes("naive Bayes, character trigrams", CharacterTrigrams, split);

  std::vector<const Window*> trainingProse;
  for (const Labelled& item : split.train)
    if (item.kind == Kind::Prose) trainingProse.push_back(item.window);
  const std::vector<std::string> functionWords = CommonestWords(trainingProse, kFunctionWords);
  RunRule("rule: few of the 20 commonest words", split,
          [&](const Window& w) { return WordsAmong(w, functionWords); },
          [](const ThresholdRule& rule) {
            return std::isinf(rule.below) ? std::string("always") : "fewer than " + std::to_string(std::lround(rule.below));
          });
  RunRule("rule: sentence lengths vary little", split, SentenceLengthSpread, [](const ThresholdRule& rule) {
    char text[40];
    std::snprintf(text, sizeof text, "spread below %.2f", rule.below);
    return std::string(text);
  });

  std::printf("\nthe 20 commonest words:");
  for (const std::string& word : functionWords) std::printf(" %s", word.c_str());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("\n%.1f s\n", seconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(ReadOptions(argc, argv));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "bench_detectors: %s\n", failure.what());
    return 1;
  }
}
