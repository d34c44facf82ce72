// Line-break normalisation alone, on the shapes of text a load meets: many
// short lines with LF, one long line, and text whose breaks are CR LF already
// (nothing to copy). Throughput is reported per byte of input.

#include <benchmark/benchmark.h>

#include <string>

#include "text/LineBreaks.h"

namespace {

constexpr std::size_t kMB = 1 << 20;

// Copies whole units until size is reached, then cuts the surplus. For 1,048,576 bytes of a
// 45-byte unit that is 23,302 copies, or 1,048,590 bytes, with 14 cut off. The extra unit reserved
// leaves room for that overshoot without reallocating. The unit must not be empty, or the loop
// would not end.
std::string Repeat(const std::string& unit, std::size_t size) {
  std::string text;
  text.reserve(size + unit.size());
  while (text.size() < size) text += unit;
  text.resize(size);
  return text;
}

std::string ShortLinesLf(std::size_t size) { return Repeat("The quick brown fox jumps over the lazy dog.\n", size); }
std::string OneLongLine(std::size_t size) { return Repeat("abcdefghijklmnopqrstuvwxyz ", size); }
std::string ShortLinesCrLf(std::size_t size) { return Repeat("The quick brown fox jumps over the lazy dog.\r\n", size); }

// Marks the byte values 0x81 to 0xFE, both ends included. The texts made above are plain ASCII and
// hold none of them, so the double-byte cases time a non-empty set, not real byte pairs.
LeadByteSet DoubleByteLeads() {
  LeadByteSet set;
  for (std::size_t b = 0x81; b <= 0xFE; ++b) set.set(b);
  return set;
}

// The input is built once, outside the timed loop. NormaliseLineBreaks works on the string it is
// given, so each iteration needs a new copy, made while timing is paused; reusing one would time
// already normalised text from the second iteration on.
template <std::string (*Make)(std::size_t)>
void Normalise(benchmark::State& state, const LeadByteSet& leads) {
  const std::string input = Make(static_cast<std::size_t>(state.range(0)) * kMB);
  for (auto _ : state) {
    state.PauseTiming();
    std::string bytes = input;
    state.ResumeTiming();
    NormaliseLineBreaks(bytes, leads);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(input.size()));
}

void ShortLfLines(benchmark::State& s) { Normalise<ShortLinesLf>(s, {}); }
void LongLine(benchmark::State& s) { Normalise<OneLongLine>(s, {}); }
void CrLfAlready(benchmark::State& s) { Normalise<ShortLinesCrLf>(s, {}); }
void ShortLfLinesDoubleByte(benchmark::State& s) { Normalise<ShortLinesLf>(s, DoubleByteLeads()); }
void CrLfAlreadyDoubleByte(benchmark::State& s) { Normalise<ShortLinesCrLf>(s, DoubleByteLeads()); }

}  // namespace

// The arguments are multiplied by kMB in Normalise, so these are runs of 1,048,576 and 10,485,760
// bytes.
BENCHMARK(ShortLfLines)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(LongLine)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(CrLfAlready)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(ShortLfLinesDoubleByte)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(CrLfAlreadyDoubleByte)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
