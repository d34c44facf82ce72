// The peak memory of texto.exe itself, both ways, on random data of a given
// size, and revealing short texts that hold much data and ordinary prose: the data is uuencoded by uuencode.com, disguised by texto.exe into a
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

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "texto_format3.h"
#include "texto_passphrase.h"
#include "texto_seal.h"

namespace {

namespace fs = std::filesystem;

struct Child {
  int status = -1;
  double peakMegabytes = 0;
  double seconds = 0;  // processor time
};

// Runs `argv` in `folder` through PEAK_MEMORY_OF and waits for it; with
// `input`, that file is its standard input and its output goes nowhere.
Child RunIn(const fs::path& folder, std::vector<std::string> argv, const std::string& input = "") {
  const fs::path peakFile = folder / "peak";
  argv.insert(argv.begin(), {PEAK_MEMORY_OF, peakFile.string()});
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    if (!input.empty()) {
      const int in = ::open(input.c_str(), O_RDONLY);
      const int out = ::open("/dev/null", O_WRONLY);
      if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0) ::_exit(126);
    }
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
  std::ifstream(peakFile) >> kilobytes >> child.seconds;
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

// Second argument 1: sealed, the passphrase in a file.
void PeakMemory(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0)) * 1000 * 1000;
  const bool sealed = state.range(1) != 0;
  const fs::path folder = fs::temp_directory_path() / ("vextrel-texto-peak-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  WriteRandom(folder / "data.bin", size);
  std::ofstream(folder / "line.txt") << "One line.\n";
  std::ofstream(folder / "pass.txt") << "a lamp in the orchard at dusk\n";
  std::vector<std::string> seal;
  if (sealed) seal = {"--passphrase-file", "pass.txt"};
  const auto texto = [&](std::vector<std::string> args) {
    args.insert(args.begin(), seal.begin(), seal.end());
    args.insert(args.begin(), TEXTO_TOOL);
    return RunIn(folder, args);
  };
  if (RunIn(folder, {UUENCODE_TOOL, "data.bin"}).status != 0 || RunIn(folder, {UUENCODE_TOOL, "line.txt"}).status != 0) {
    state.SkipWithError("uuencode.com failed");
    fs::remove_all(folder);
    return;
  }
  for (auto _ : state) {
    const Child line = texto({"line.UUE>line.dis"});
    const Child disguise = texto({"data.UUE>data.dis"});
    const Child reveal = texto({"-u", "data.dis>back.UUE"});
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

// A short text that holds many megabytes of zeros, revealed: the chunks
// go out one by one, so the peak stays that of a short text. Arguments:
// megabytes of zeros, and the --max-size given (0: the default, 64 MiB,
// which refuses a text holding more as soon as it passes it).
// Counters: reveal_MB, the peak; reveal_s, its processor time; text_KB,
// the text's size; refused, 1 where the limit refused it.
void PeakMemoryOnZeros(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0)) * 1000 * 1000;
  const auto maxSize = static_cast<std::uint64_t>(state.range(1));
  const fs::path folder = fs::temp_directory_path() / ("vextrel-texto-zeros-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  {
    std::ofstream out(folder / "zeros", std::ios::binary);
    const std::string block(1 << 20, '\0');
    for (std::size_t done = 0; done < size; done += block.size())
      out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - done)));
  }
  if (RunIn(folder, {UUENCODE_TOOL, "zeros"}).status != 0 || RunIn(folder, {TEXTO_TOOL, "zeros.UUE>zeros.dis"}).status != 0) {
    state.SkipWithError("making the text failed");
    fs::remove_all(folder);
    return;
  }
  fs::remove(folder / "zeros");
  fs::remove(folder / "zeros.UUE");
  std::vector<std::string> reveal = {TEXTO_TOOL, "-u"};
  if (maxSize) reveal.push_back("--max-size=" + std::to_string(maxSize));
  reveal.push_back("zeros.dis>back.UUE");
  for (auto _ : state) {
    const Child child = RunIn(folder, reveal);
    const bool refused = child.status == 1 && !fs::exists(folder / "back.UUE");
    if (child.status != 0 && !refused) state.SkipWithError("texto.exe failed");
    state.counters["reveal_MB"] = child.peakMegabytes;
    state.counters["reveal_s"] = child.seconds;
    state.counters["refused"] = refused;
    state.counters["text_KB"] = static_cast<double>(fs::file_size(folder / "zeros.dis")) / 1e3;
    fs::remove(folder / "back.UUE");
  }
  fs::remove_all(folder);
}

// Writes `size` bytes of the corpus's books to `out`, in order of name and
// over again as often as needed.
void WriteProse(std::ostream& out, std::size_t size) {
  std::vector<fs::path> books;
  for (const auto& entry : fs::directory_iterator(VEXTREL_CORPUS_DIR))
    if (entry.path().extension() == ".txt") books.push_back(entry.path());
  std::sort(books.begin(), books.end());
  std::size_t written = 0;
  while (!books.empty() && written < size) {
    for (const fs::path& book : books) {
      std::ifstream in(book, std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      text.resize(std::min(text.size(), size - written));
      out << text;
      written += text.size();
      if (written == size) break;
    }
  }
}

// Ordinary prose revealed: the books run together to the given megabytes,
// from a file (second argument 0) or from standard input (1). None of it
// is disguised; the reader searches it all for a text of each format.
// Counters: reveal_MB and reveal_s as above.
void PeakMemoryOnProse(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0)) * 1000 * 1000;
  const bool piped = state.range(1) != 0;
  const fs::path folder = fs::temp_directory_path() / ("vextrel-texto-prose-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  {
    std::ofstream out(folder / "prose.txt", std::ios::binary);
    WriteProse(out, size);
  }
  for (auto _ : state) {
    const Child child = piped ? RunIn(folder, {TEXTO_TOOL, "-u"}, (folder / "prose.txt").string())
                              : RunIn(folder, {TEXTO_TOOL, "-u", "prose.txt>back.UUE"});
    if (child.status != 1 || fs::exists(folder / "back.UUE")) state.SkipWithError("prose was not refused");
    state.counters["reveal_MB"] = child.peakMegabytes;
    state.counters["reveal_s"] = child.seconds;
  }
  fs::remove_all(folder);
}

// The worst a sealed text can ask of texto.exe -u: ordinary prose that
// keeps the older formats' reader at work, then a sealed text whose key
// derivation asks for the most a reader gives (64 MiB, 4 passes). Argument:
// megabytes of prose before it. Counters: reveal_MB, reveal_s;
// derivation_MB, the derivation's own memory, held only while it runs, and
// beyond_derivation_MB, the peak less it (the memory goal counts it apart).
void PeakMemoryOnProseThenACostlySeal(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0)) * 1000 * 1000;
  const fs::path folder = fs::temp_directory_path() / ("vextrel-texto-costly-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string passphrase = "a lamp in the orchard at dusk";
  std::ofstream(folder / "pass.txt") << passphrase << "\n";
  {
    std::ofstream out(folder / "text.txt", std::ios::binary);
    WriteProse(out, size);
    const texto::Passphrase key(passphrase);
    texto::format3::Writer writer(texto::NovelModel::Novels(), texto::Punctuation::kDialogue, &key,
                                  texto::seal::kMostCost);
    std::string sealed = "\n\n";
    writer.Put("Meet me at the old mill at nine.\n", true, sealed);
    out << sealed;
  }
  for (auto _ : state) {
    const Child child = RunIn(folder, {TEXTO_TOOL, "-u", "--passphrase-file", "pass.txt", "text.txt>back.UUE"});
    if (child.status != 0) state.SkipWithError("texto.exe failed");
    const double derivation = static_cast<double>(texto::seal::kMostCost.MemoryBytes()) / 1e6;
    state.counters["reveal_MB"] = child.peakMegabytes;
    state.counters["derivation_MB"] = derivation;
    state.counters["beyond_derivation_MB"] = child.peakMegabytes - derivation;
    state.counters["reveal_s"] = child.seconds;
    fs::remove(folder / "back.UUE");
  }
  fs::remove_all(folder);
}

}  // namespace

// Megabytes of random data; 1: sealed.
BENCHMARK(PeakMemory)
    ->Args({10, 0})
    ->Args({50, 0})
    ->Args({60, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(PeakMemoryOnProseThenACostlySeal)->Arg(0)->Arg(50)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(PeakMemoryOnZeros)
    ->Args({60, 0})
    ->Args({400, 500000000})
    ->Args({400, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(PeakMemoryOnProse)
    ->Args({50, 0})
    ->Args({50, 1})
    ->Args({150, 0})
    ->Args({150, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

BENCHMARK_MAIN();
