// Throughput of the uu codec on 100 MB of random data, in memory and through
// the two tools with their file I/O. Bytes per second count the plain data.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

#include "uu.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSize = 100u << 20;

const std::string& RandomData() {
  static const std::string data = [] {
    std::mt19937_64 random(1);
    std::string bytes(kSize, '\0');
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
      std::uint64_t word = random();
      std::memcpy(bytes.data() + i, &word, 8);
    }
    return bytes;
  }();
  return data;
}

const std::string& EncodedData() {
  static const std::string text = uu::Encode(RandomData(), "data.bin");
  return text;
}

void Encode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(uu::Encode(RandomData(), "data.bin"));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSize));
}

void Decode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(uu::Decode(EncodedData()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSize));
}

// A scratch folder holding data.bin and data.UUE, made once.
const fs::path& Folder() {
  static const fs::path folder = [] {
    fs::path path = fs::temp_directory_path() / ("vextrel-uu-bench-" + std::to_string(::getpid()));
    fs::create_directories(path);
    std::ofstream(path / "data.bin", std::ios::binary) << RandomData();
    std::ofstream(path / "data.UUE", std::ios::binary) << EncodedData();
    std::atexit([] { fs::remove_all(Folder()); });
    return path;
  }();
  return folder;
}

int RunTool(const char* tool, const char* file) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, Folder().c_str());
  char* argv[] = {const_cast<char*>(tool), const_cast<char*>("-o"), const_cast<char*>(file), nullptr};
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, tool, &actions, nullptr, argv, environ) == 0) ::waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return status;
}

void Tool(benchmark::State& state, const char* tool, const char* file) {
  Folder();
  for (auto _ : state) {
    if (RunTool(tool, file) != 0) state.SkipWithError("the tool failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSize));
}

void UuencodeTool(benchmark::State& state) { Tool(state, UUENCODE_TOOL, "data.bin"); }
void UudecodeTool(benchmark::State& state) { Tool(state, UUDECODE_TOOL, "data.UUE"); }

}  // namespace

BENCHMARK(Encode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Decode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(UuencodeTool)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(UudecodeTool)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

BENCHMARK_MAIN();
