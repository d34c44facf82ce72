// How soon the runner returns once its child has ended, what it costs over a
// bare spawn and wait, and how much processor time a long wait takes.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "runner/Runner.h"

extern char** environ;

namespace {

class QuietHost : public runner::RunHost {
public:
  void ProcessMessages() override { ++passes; }
  void Beep() override {}
  void ShowMessage(const std::string&) override {}
  long passes = 0;
};

std::int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string Helper(const char* name) { return std::string(RUNNER_HELPER_DIR) + "/" + name; }

void SetPercentiles(benchmark::State& state, std::vector<double> ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["max_ms"] = ms.back();
}

// The whole call for a child that ends at once.
void BM_RunChildThatExitsAtOnce(benchmark::State& state) {
  const std::string line = "\"" + Helper("exit-now") + "\"";
  QuietHost host;
  for (auto _ : state) benchmark::DoNotOptimize(runner::RunProgramAndWaitForRelease(line, host));
  state.counters["passes_per_call"] =
      static_cast<double>(host.passes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RunChildThatExitsAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same child with nothing around it: posix_spawn and a blocking waitpid.
void BM_BareSpawnAndWait(benchmark::State& state) {
  const std::string path = Helper("exit-now");
  char* argv[] = {const_cast<char*>("exit-now"), nullptr};
  for (auto _ : state) {
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("posix_spawn failed");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
}
BENCHMARK(BM_BareSpawnAndWait)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the child's last moment (it stamps the clock just before it ends) to
// the runner's return. Argument: how long the child sleeps first, in ms, so
// that its end falls at different points of a slice.
void BM_ChildEndToReturn(benchmark::State& state) {
  const std::string line = "\"" + Helper("sleep-ms") + "\" " + std::to_string(state.range(0));
  QuietHost host;
  std::vector<double> lateness;
  for (auto _ : state) {
    runner::RunResult result;
    runner::RunProgramAndWaitForRelease(line, host, &result);
    const std::int64_t returned = MonotonicNs();
    const double seconds = static_cast<double>(returned - std::stoll(result.errorTail)) / 1e9;
    state.SetIterationTime(seconds);
    lateness.push_back(seconds * 1e3);
  }
  SetPercentiles(state, lateness);
}
BENCHMARK(BM_ChildEndToReturn)
    ->Arg(0)->Arg(50)->Arg(250)
    ->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(40);

// Processor time of our own process (children excluded) over a one-second wait.
void BM_CpuDuringOneSecondWait(benchmark::State& state) {
  const std::string line = "\"" + Helper("sleep-ms") + "\" 1000";
  QuietHost host;
  double cpu = 0;
  for (auto _ : state) {
    const double before = CpuSeconds();
    runner::RunProgramAndWaitForRelease(line, host);
    cpu += CpuSeconds() - before;
  }
  const auto calls = static_cast<double>(state.iterations());
  state.counters["cpu_ms_per_wait"] = cpu * 1e3 / calls;
  state.counters["passes_per_wait"] = static_cast<double>(host.passes) / calls;
}
BENCHMARK(BM_CpuDuringOneSecondWait)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
