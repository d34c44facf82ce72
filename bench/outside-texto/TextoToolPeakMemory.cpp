// The peak memory of texto.exe itself, both ways, on random data of a given
// size: the data is uuencoded by uuencode.com, disguised by texto.exe into a
// file and revealed again, each run measured by peak_memory_of. Random data
// gives the longest text for its size. The runs stream, so the peaks should
// not grow with the input.
//
// Counters: disguise_MB and reveal_MB, the peaks (resident memory, which
// counts the pages of the compiled-in models a run has touched: they are
// mapped from the executable, read-only); one_line_MB, the peak of
// disguising one line, the floor every run stands on; text_MB, the size of
// the disguised text. Wall time per run, on a machine as busy as it is.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Child {
  int status = -1;
  double peakMegabytes = 0;
};

// Runs `argv` in `folder` through PEAK_MEMORY_OF and waits for it.
Child RunIn(const fs::path& folder, std::vector<std::string> argv) {
  const fs::path peakFile = folder / "peak";
  argv.insert(argv.begin(), {PEAK_MEMORY_OF, peakFile.string()});
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  Child child;
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return child;
  child.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  long kilobytes = 0;
  std::ifstream(peakFile) >> kilobytes;
  child.peakMegabytes = static_cast<double>(kilobytes) / 1024.0;
  return child;
}

void WriteRandom(const fs::path& path, std::size_t size) {
  std::mt19937_64 random(1);
  std::ofstream out(path, std::ios::binary);
  std::string block(1 << 16, '\0');
  for (std::size_t done = 0; done < size; done += block.size()) {
    for (std::size_t i = 0; i + 8 <= block.size(); i += 8) {
      const std::uint64_t word = random();
      std::memcpy(block.data() + i, &word, 8);
    }
    out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - done)));
  }
}

// The uuencoded file after its begin line, which names the file.
std::string AfterBeginLine(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::getline(in, line);
  std::ostringstream rest;
  rest << in.rdbuf();
  return rest.str();
}

void PeakMemory(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0)) * 1000 * 1000;
  const fs::path folder = fs::temp_directory_path() / ("vextrel-texto-peak-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  WriteRandom(folder / "data.bin", size);
  std::ofstream(folder / "line.txt") << "One line.\n";
  if (RunIn(folder, {UUENCODE_TOOL, "data.bin"}).status != 0 || RunIn(folder, {UUENCODE_TOOL, "line.txt"}).status != 0) {
    state.SkipWithError("uuencode.com failed");
    fs::remove_all(folder);
    return;
  }
  for (auto _ : state) {
    const Child line = RunIn(folder, {TEXTO_TOOL, "line.UUE>line.dis"});
    const Child disguise = RunIn(folder, {TEXTO_TOOL, "data.UUE>data.dis"});
    const Child reveal = RunIn(folder, {TEXTO_TOOL, "-u", "data.dis>back.UUE"});
    if (line.status != 0 || disguise.status != 0 || reveal.status != 0) {
      state.SkipWithError("texto.exe failed");
      break;
    }
    if (AfterBeginLine(folder / "back.UUE") != AfterBeginLine(folder / "data.UUE"))
      state.SkipWithError("the data revealed differs");
    state.counters["one_line_MB"] = line.peakMegabytes;
    state.counters["disguise_MB"] = disguise.peakMegabytes;
    state.counters["reveal_MB"] = reveal.peakMegabytes;
    state.counters["text_MB"] = static_cast<double>(fs::file_size(folder / "data.dis")) / 1e6;
  }
  fs::remove_all(folder);
}

}  // namespace

// Megabytes of random data.
BENCHMARK(PeakMemory)->Arg(10)->Arg(50)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
