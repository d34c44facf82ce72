// texto both ways on 10 MB of English and of random data, and the bytes of
// disguised text per byte of input for real letters and for random data.
//
// The 10 MB of English are made from the sample letters by a word-pair
// chain: sentences that never repeat as a whole, so the compressor sees
// text about as repetitive as real prose rather than one letter over again.

#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BenchLetters.h"
#include "texto.h"

namespace {

std::string RandomBytes(std::size_t size) {
  std::mt19937_64 generator(42);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(generator() & 0xFF);
  return bytes;
}

const std::string& English10MB() {
  static const std::string text = [] {
    std::istringstream in(ReadLetter("letter-1k.txt") + ReadLetter("letter-5k.txt") + ReadLetter("letter-10k.txt"));
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    std::map<std::string, std::vector<std::string>> next;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) next[words[i]].push_back(words[i + 1]);
    std::mt19937 generator(7);
    std::string out;
    std::string word = words[0];
    std::size_t column = 0;
    while (out.size() < (std::size_t{10} << 20)) {
      out += word;
      column += word.size() + 1;
      out += column > 68 ? '\n' : ' ';
      if (column > 68) column = 0;
      const auto& choices = next[word];
      word = choices.empty() ? words[generator() % words.size()] : choices[generator() % choices.size()];
    }
    return out;
  }();
  return text;
}

const std::string& Random10MB() {
  static const std::string bytes = RandomBytes(std::size_t{10} << 20);
  return bytes;
}

void Disguise(benchmark::State& state, const std::string& data) {
  for (auto _ : state) benchmark::DoNotOptimize(texto::Disguise(data));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
  state.counters["text_per_byte"] = static_cast<double>(texto::Disguise(data).size()) / static_cast<double>(data.size());
}

void Reveal(benchmark::State& state, const std::string& data) {
  std::string text = texto::Disguise(data);
  for (auto _ : state) benchmark::DoNotOptimize(texto::Reveal(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}

void BM_DisguiseEnglish10MB(benchmark::State& state) { Disguise(state, English10MB()); }
void BM_RevealEnglish10MB(benchmark::State& state) { Reveal(state, English10MB()); }
void BM_DisguiseRandom10MB(benchmark::State& state) { Disguise(state, Random10MB()); }
void BM_RevealRandom10MB(benchmark::State& state) { Reveal(state, Random10MB()); }

// Bytes of disguised text per byte of input, the figure the size goals are
// about; the time is the time to disguise one letter.
void Size(benchmark::State& state, const std::string& data) {
  std::size_t textSize = 0;
  for (auto _ : state) textSize = texto::Disguise(data).size();
  state.counters["input_bytes"] = static_cast<double>(data.size());
  state.counters["text_per_byte"] = static_cast<double>(textSize) / static_cast<double>(data.size());
}

void BM_SizeLetter1K(benchmark::State& state) { Size(state, ReadLetter("letter-1k.txt")); }
void BM_SizeLetter5K(benchmark::State& state) { Size(state, ReadLetter("letter-5k.txt")); }
void BM_SizeLetter10K(benchmark::State& state) { Size(state, ReadLetter("letter-10k.txt")); }
void BM_SizeRandom1K(benchmark::State& state) { Size(state, RandomBytes(1024)); }
void BM_SizeRandom1MB(benchmark::State& state) { Size(state, RandomBytes(1 << 20)); }

}  // namespace

BENCHMARK(BM_DisguiseEnglish10MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RevealEnglish10MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisguiseRandom10MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RevealRandom10MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SizeLetter1K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SizeLetter5K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SizeLetter10K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SizeRandom1K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SizeRandom1MB)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
