// Throughput of the uu codec on 100 MB of random data, in memory and through
// the two tools with their file I/O, side by side with coreutils base64 on
// the same data (a codec of the same kind). Bytes per second count the plain
// data. Every tool run also reports its peak memory (peak_MB), and one run
// of each tool on 200 MB shows that it does not grow with the input.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

#include "uu.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSize = 100u << 20;

std::string RandomData(std::size_t size) {
  std::mt19937_64 random(1);
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word = random();
    std::memcpy(bytes.data() + i, &word, 8);
  }
  return bytes;
}

const std::string& Data() {
  static const std::string data = RandomData(kSize);
  return data;
}

const std::string& EncodedData() {
  static const std::string text = uu::Encode(Data(), "decoded.bin");
  return text;
}

void Encode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(uu::Encode(Data(), "data.bin"));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSize));
}

void Decode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(uu::Decode(EncodedData()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSize));
}

struct Child {
  int status = -1;
  double peakMegabytes = 0;
};

// Runs `argv` in `folder`, standard output into `output` when given, and
// waits for it; its peak memory comes through PEAK_MEMORY_OF. `unsynced`
// preloads WITHOUT_DISK_SYNC.
Child RunIn(const fs::path& folder, std::vector<std::string> argv, const char* output = nullptr,
            bool unsynced = false) {
  const fs::path peakFile = fs::temp_directory_path() / ("vextrel-uu-peak-" + std::to_string(::getpid()));
  argv.insert(argv.begin(), {PEAK_MEMORY_OF, peakFile.string()});
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  if (output)
    posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  std::vector<char*> env;
  std::string preload = std::string("LD_PRELOAD=") + WITHOUT_DISK_SYNC;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  if (unsynced) env.push_back(preload.data());
  env.push_back(nullptr);
  pid_t pid = 0;
  Child child;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data()) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    child.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    long kilobytes = 0;
    std::ifstream(peakFile) >> kilobytes;
    child.peakMegabytes = static_cast<double>(kilobytes) / 1024.0;
  }
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

// A scratch folder holding the inputs, made once: data.bin, input.UUE (which
// decodes to decoded.bin) and data.b64.
const fs::path& Folder() {
  static const fs::path folder = [] {
    fs::path path = fs::temp_directory_path() / ("vextrel-uu-bench-" + std::to_string(::getpid()));
    fs::create_directories(path);
    std::ofstream(path / "data.bin", std::ios::binary) << Data();
    std::ofstream(path / "input.UUE", std::ios::binary) << EncodedData();
    RunIn(path, {"base64", "data.bin"}, "data.b64");
    std::atexit([] { fs::remove_all(Folder()); });
    return path;
  }();
  return folder;
}

// One tool run after another on the same input, in the page cache. The
// output is removed between runs, untimed, as the program's work files are:
// freeing the last run's blocks would otherwise cost each run as much as a
// third of its time, on both sides alike. Wall time.
void Tool(benchmark::State& state, std::vector<std::string> argv, const char* output,
          bool toStandardOutput = false, bool unsynced = false) {
  Folder();
  double peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(Folder() / output);
    state.ResumeTiming();
    Child child = RunIn(Folder(), argv, toStandardOutput ? output : nullptr, unsynced);
    if (child.status != 0) state.SkipWithError("the tool failed");
    peak = std::max(peak, child.peakMegabytes);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSize));
  state.counters["peak_MB"] = peak;
}

void UuencodeTool(benchmark::State& state) { Tool(state, {UUENCODE_TOOL, "data.bin"}, "data.UUE"); }
void Base64Encode(benchmark::State& state) { Tool(state, {"base64", "data.bin"}, "out.b64", true); }
void UudecodeTool(benchmark::State& state) { Tool(state, {UUDECODE_TOOL, "input.UUE"}, "decoded.bin"); }
void Base64Decode(benchmark::State& state) { Tool(state, {"base64", "-d", "data.b64"}, "out.bin", true); }

// The tools again with the disk sync before publishing left out: base64
// does not wait for the disk, so these runs show the codec and I/O alone.
void UuencodeToolUnsynced(benchmark::State& state) {
  Tool(state, {UUENCODE_TOOL, "data.bin"}, "data.UUE", false, true);
}
void UudecodeToolUnsynced(benchmark::State& state) {
  Tool(state, {UUDECODE_TOOL, "input.UUE"}, "decoded.bin", false, true);
}

// Peak memory on a 200 MB input: the same fixed buffers as on 100 MB.
void PeakMemoryOn200MB(benchmark::State& state) {
  const fs::path folder = Folder() / "200MB";
  fs::create_directories(folder);
  std::ofstream(folder / "big.bin", std::ios::binary) << Data() << Data();
  double encodePeak = 0;
  double decodePeak = 0;
  for (auto _ : state) {
    Child encode = RunIn(folder, {UUENCODE_TOOL, "-o", "big.bin"});
    fs::remove(folder / "big.bin");
    Child decode = RunIn(folder, {UUDECODE_TOOL, "big.UUE"});
    if (encode.status != 0 || decode.status != 0) state.SkipWithError("a tool failed");
    encodePeak = std::max(encodePeak, encode.peakMegabytes);
    decodePeak = std::max(decodePeak, decode.peakMegabytes);
  }
  state.counters["uuencode_peak_MB"] = encodePeak;
  state.counters["uudecode_peak_MB"] = decodePeak;
  fs::remove_all(folder);
}

}  // namespace

BENCHMARK(Encode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Decode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// Each tool beside its peer, in turn, so that both meet the same load.
BENCHMARK(UuencodeTool)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(Base64Encode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(UudecodeTool)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(Base64Decode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(UuencodeToolUnsynced)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(UudecodeToolUnsynced)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(PeakMemoryOn200MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
