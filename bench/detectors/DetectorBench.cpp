// How well simple detectors tell disguised text from real prose.
//
// Random payloads (what compressed text looks like to the disguise) go
// through the real uuencode.com and texto.exe; the result and books the
// disguise's model never saw are cut into windows of 45 words, as many of
// each kind, and split 70/30 into training and test windows. Each detector
// learns on the training windows and is scored on the test windows; a
// detector no better than a coin scores 50%.
//
// Run: bench-bin/bench_detectors [CORPUS_FOLDER] [--tools DIR] [--texto ARG]...
//                                [--seed N] [--windows N] [--control]
//   CORPUS_FOLDER holds the held-out books (by default the shared corpus
//   beside the source tree); --tools the folder of uuencode.com and
//   texto.exe (by default the build's bin folder); --texto hands texto.exe
//   one more argument before its 'IN>OUT' (to measure a setting of the
//   disguise); --windows caps the windows of each kind (by default all the
//   books give). --control puts the other books of the corpus, the ones the
//   model learns from, in the disguised text's place: real prose against
//   real prose, the floor no disguise can go below.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "Detectors.h"
#include "ToolChain.h"
#include "Windows.h"

namespace {

using namespace detectors;
namespace fs = std::filesystem;

constexpr std::size_t kWindowWords = 45;
constexpr std::size_t kPayloadSizes[] = {200, 500, 1000, 2000, 4000};
// The disguise's model is trained on the rest of the corpus; these stay out.
constexpr const char* kHeldOutBooks[] = {"1661-adventures-of-sherlock-holmes.txt", "394-cranford.txt",
                                         "2870-washington-square.txt"};
constexpr const char* kUsage =
    "usage: bench_detectors [CORPUS_FOLDER] [--tools DIR] [--texto ARG]... [--seed N] [--windows N] [--control]";

struct Options {
  fs::path corpus = VEXTREL_CORPUS_DIR;
  fs::path tools = VEXTREL_BIN_DIR;
  std::vector<std::string> textoArguments;
  std::uint64_t seed = 2026;
  std::size_t maxWindows = 0;  // 0: no cap
  bool control = false;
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
    else if (arg == "--control")
      options.control = true;
    else if (!arg.empty() && arg[0] != '-')
      options.corpus = arg;
    else
      throw std::invalid_argument(kUsage);
  }
  return options;
}

void AddBookWindows(const fs::path& path, std::vector<Window>& windows) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the book " + path.string());
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto more = CutIntoWindows(text, kWindowWords);
  std::move(more.begin(), more.end(), std::back_inserter(windows));
}

bool IsHeldOut(const fs::path& book) {
  return std::find(std::begin(kHeldOutBooks), std::end(kHeldOutBooks), book.filename().string()) !=
         std::end(kHeldOutBooks);
}

// Every other book of the corpus folder, in name order.
std::vector<Window> TrainingBookWindows(const fs::path& corpus) {
  std::vector<fs::path> books;
  for (const auto& entry : fs::directory_iterator(corpus))
    if (entry.path().extension() == ".txt" && !IsHeldOut(entry.path())) books.push_back(entry.path());
  std::sort(books.begin(), books.end());
  std::vector<Window> windows;
  for (const fs::path& book : books) AddBookWindows(book, windows);
  return windows;
}

// Disguises random payloads of each size in turn until they give `wanted`
// windows, and prints the bytes of disguised text per payload byte.
std::vector<Window> DisguisedWindows(const Options& options, std::size_t wanted, std::mt19937_64& generator) {
  ToolChain chain(options.tools, options.textoArguments);
  std::vector<Window> windows;
  std::map<std::size_t, std::pair<std::size_t, std::size_t>> bytesBySize;  // payload size -> (payload, text)
  std::size_t payloads = 0;
  while (windows.size() < wanted) {
    const std::size_t size = kPayloadSizes[payloads % std::size(kPayloadSizes)];
    std::string payload(size, '\0');
    for (char& byte : payload) byte = static_cast<char>(generator() & 0xFF);
    const std::string text = chain.Disguise(payload);
    auto more = CutIntoWindows(text, kWindowWords);
    if (more.empty() && size == kPayloadSizes[std::size(kPayloadSizes) - 1])
      throw std::runtime_error("the disguised text of a " + std::to_string(size) + "-byte payload holds no window");
    std::move(more.begin(), more.end(), std::back_inserter(windows));
    bytesBySize[size].first += size;
    bytesBySize[size].second += text.size();
    ++payloads;
  }

  std::printf("disguised text per payload byte (%zu random payloads):", payloads);
  std::size_t payloadBytes = 0, textBytes = 0;
  for (const auto& [size, bytes] : bytesBySize) {
    std::printf(" %zu B %.2f;", size, static_cast<double>(bytes.second) / static_cast<double>(bytes.first));
    payloadBytes += bytes.first;
    textBytes += bytes.second;
  }
  std::printf(" all %.2f\n", static_cast<double>(textBytes) / static_cast<double>(payloadBytes));
  return windows;
}

int Main(const Options& options) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<Window> prose;
  for (const char* book : kHeldOutBooks) AddBookWindows(options.corpus / book, prose);
  std::size_t count = prose.size();
  if (options.maxWindows != 0 && options.maxWindows < count) count = options.maxWindows;

  std::mt19937_64 generator(options.seed);
  std::vector<Window> other;
  if (options.control) {
    other = TrainingBookWindows(options.corpus);
    count = std::min(count, other.size());
    std::printf("control: the corpus's other books stand in for disguised text\n");
  } else {
    other = DisguisedWindows(options, count, generator);
  }
  const Split split = SplitWindows(prose, other, count, generator);
  std::printf("windows of %zu words: %zu of each kind, %zu to train on, %zu to test (seed %llu)\n\n", kWindowWords,
              count, split.train.size() / 2, split.test.size() / 2, static_cast<unsigned long long>(options.seed));

  RunDetectors(split);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.1f s\n", seconds);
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
