// The chunked carried bytes both ways on 50 MB of random data and of
// English: speed in memory, and the peak memory of a process that streams
// them through a file, which is what a tool built on them holds beyond its
// models. Also the carried bytes of the sample letters beside the second
// format's single frame.
//
// The English is the corpus books one after another, over again until
// 50 MB; chunks are packed each on its own, so the repeat gains nothing.
//
// Peak memory is measured in fresh processes of this same program:
//   bench_texto_chunks --peak write random|english FILE   data -> FILE
//   bench_texto_chunks --peak read FILE                   FILE -> data
//   bench_texto_chunks --peak idle                        nothing
// each prints its data's CRC-32 and its VmHWM in kB.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchLetters.h"
#include "texto_chunks.h"
#include "texto_frame.h"

namespace {

namespace fs = std::filesystem;
using texto::chunks::Reader;
using texto::chunks::Writer;

// The total is exactly 800 pieces of 64 KB.
constexpr std::size_t kTotal = std::size_t{50} << 20;
constexpr std::size_t kPiece = std::size_t{64} << 10;

// 50 MB of data handed out a piece at a time, never held whole.
class Source {
public:
  explicit Source(const std::string& kind) : random_(kind == "random") {
    if (random_) return;
    for (const auto& entry : fs::directory_iterator(VEXTREL_CORPUS_DIR))
      if (entry.path().extension() == ".txt") books_.push_back(entry.path());
    // A directory is listed in no particular order; sorting, like the fixed seed of the generator,
    // gives each process the same data.
    std::sort(books_.begin(), books_.end());
    if (books_.empty()) throw std::runtime_error("no books in " + std::string(VEXTREL_CORPUS_DIR));
  }
  // Already true once the last piece has been handed out, so a caller can ask after Next() whether
  // that piece was the last.
  bool Done() const { return given_ == kTotal; }
  // The next piece, empty at the end.
  std::string_view Next() {
    const std::size_t want = std::min(kPiece, kTotal - given_);
    piece_.resize(want);
    if (random_) {
      for (char& b : piece_) b = static_cast<char>(generator_() & 0xFF);
    } else {
      std::size_t got = 0;
      while (got < want) {
        // A book that ends inside a piece leaves `got` short of `want`, and the loop goes on with
        // the next book, so a piece may span two. The clear() drops the end-of-file state left by
        // the finished book, and the modulo returns to the first book after the last.
        if (!book_.is_open() || book_.peek() == EOF) {
          book_.close();
          book_.clear();
          book_.open(books_[next_++ % books_.size()], std::ios::binary);
          continue;
        }
        book_.read(piece_.data() + got, static_cast<std::streamsize>(want - got));
        got += static_cast<std::size_t>(book_.gcount());
      }
    }
    given_ += want;
    // The view points into piece_, which the next call overwrites: use it up before calling again.
    return piece_;
  }

private:
  bool random_;
  std::mt19937_64 generator_{42};
  std::vector<fs::path> books_;
  std::ifstream book_;
  std::size_t next_ = 0;
  std::string piece_;
  std::size_t given_ = 0;
};

long PeakKb() {
  std::ifstream status("/proc/self/status");
  // VmHWM is the highest resident memory the process has had. The label's six characters are cut
  // off, and stol skips the blanks and stops before "kB".
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// The child's side of a peak measurement. Data passes through piece by piece and is never
// collected, so the peak shows what the Writer or Reader itself needs. The checksum is taken over
// the plain data in both directions, so equal values mean the round trip held. Exit status 1 is a
// failed run, 2 a wrong command line.
int Peak(int argc, char** argv) {
  const std::string what = argc > 2 ? argv[2] : "";
  std::uint32_t crc = 0;
  if (what == "write" && argc > 4) {
    Source source(argv[3]);
    std::ofstream file(argv[4], std::ios::binary);
    Writer writer;
    std::string out;
    while (!source.Done()) {
      std::string_view piece = source.Next();
      crc = texto::frame::Crc32(crc, piece);
      writer.Put(piece, source.Done(), out);
      file.write(out.data(), static_cast<std::streamsize>(out.size()));
      out.clear();
    }
    if (!file.flush()) return 1;
  } else if (what == "read" && argc > 3) {
    std::ifstream file(argv[3], std::ios::binary);
    Reader reader(~std::uint64_t{0});
    std::string carried(kPiece, '\0');
    std::string out;
    Reader::State state = Reader::State::NeedMore;
    // The last, short read sets the stream's fail state but still delivers bytes, so the loop goes
    // by gcount().
    while (state == Reader::State::NeedMore && file.read(carried.data(), static_cast<std::streamsize>(kPiece)).gcount() > 0) {
      state = reader.Put(std::string_view(carried.data(), static_cast<std::size_t>(file.gcount())), out);
      crc = texto::frame::Crc32(crc, out);
      out.clear();
    }
    // A file that runs out before the reader reports Done is a failure, even if all it gave was
    // decoded.
    if (state != Reader::State::Done) return 1;
  } else if (what != "idle") {
    return 2;
  }
  std::printf("%08x %ld\n", crc, PeakKb());
  return 0;
}

struct PeakRun {
  std::uint32_t crc;
  long kb;
};

// The parent's side: starts this same program with --peak through the shell and reads the one line
// it prints. Unreadable output or a non-zero exit status both come back as kb = -1, which
// PeakMemory tests for.
PeakRun RunPeak(const std::string& arguments) {
  // The link is resolved here because inside the shell's command /proc/self would mean the shell.
  // The quotes keep a path with spaces in one piece.
  const std::string self = fs::read_symlink("/proc/self/exe");
  FILE* child = popen(("'" + self + "' --peak " + arguments).c_str(), "r");
  if (!child) throw std::runtime_error("cannot start " + self);
  PeakRun run{0, -1};
  if (std::fscanf(child, "%x %ld", &run.crc, &run.kb) != 2) run.kb = -1;
  if (pclose(child) != 0) run.kb = -1;
  return run;
}

// The write run leaves its carried bytes in the temporary file and the read run takes them from
// there, so their order matters. The idle run shows what the process needs with no data at all.
void PeakMemory(benchmark::State& state, const char* source) {
  char name[] = "/tmp/vextrel-chunks-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("no temporary file");
  // Only the name is needed from here on; the children open the file themselves.
  close(fd);
  for (auto _ : state) {
    const PeakRun idle = RunPeak("idle");
    const PeakRun write = RunPeak(std::string("write ") + source + " " + name);
    const PeakRun read = RunPeak(std::string("read ") + name);
    if (idle.kb < 0 || write.kb < 0 || read.kb < 0) {
      state.SkipWithError("a measuring run failed");
      // SkipWithError does not leave the loop, and without the break the -1 of a failed run would
      // end up in the counters.
      break;
    }
    if (read.crc != write.crc) state.SkipWithError("the data read back differs");
    state.counters["idle_MB"] = static_cast<double>(idle.kb) / 1024;
    state.counters["write_peak_MB"] = static_cast<double>(write.kb) / 1024;
    state.counters["read_peak_MB"] = static_cast<double>(read.kb) / 1024;
    state.counters["carried_per_byte"] = static_cast<double>(fs::file_size(name)) / static_cast<double>(kTotal);
  }
  fs::remove(name);
}

// Each kind is built on first use and kept until the process ends, so the Write and Read
// benchmarks share one copy. Callers fetch it before their timed loop.
const std::string& Data(const char* kind) {
  static std::array<std::string, 2> data;
  std::string& d = data[std::strcmp(kind, "random") == 0 ? 0 : 1];
  if (d.empty()) {
    Source source(kind);
    d.reserve(kTotal);
    for (std::string_view piece = source.Next(); !piece.empty(); piece = source.Next()) d += piece;
  }
  return d;
}

std::string WriteInPieces(const std::string& data) {
  Writer writer;
  std::string carried;
  // The last piece is the one that reaches the end: 100,000 bytes go as pieces at 0 and 65,536,
  // and the second is flagged since 131,072 >= 100,000. Empty data makes no Put call and gives an
  // empty result.
  for (std::size_t at = 0; at < data.size(); at += kPiece)
    writer.Put(std::string_view(data).substr(at, kPiece), at + kPiece >= data.size(), carried);
  return carried;
}

void Write(benchmark::State& state, const char* kind) {
  const std::string& data = Data(kind);
  for (auto _ : state) {
    Writer writer;
    std::string out;
    for (std::size_t at = 0; at < data.size(); at += kPiece) {
      writer.Put(std::string_view(data).substr(at, kPiece), at + kPiece >= data.size(), out);
      // Dropping the output after each piece keeps the growth of one huge string out of the
      // timing.
      out.clear();
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}

void Read(benchmark::State& state, const char* kind) {
  const std::string& data = Data(kind);
  // Packed before the loop, so only reading is timed.
  const std::string carried = WriteInPieces(data);
  for (auto _ : state) {
    Reader reader(~std::uint64_t{0});
    std::string out;
    for (std::size_t at = 0; at < carried.size(); at += kPiece) {
      reader.Put(std::string_view(carried).substr(at, kPiece), out);
      out.clear();
    }
    if (reader.state() != Reader::State::Done) state.SkipWithError("not read back");
  }
  // Speed is counted in plain bytes, not carried ones, so that it compares directly with Write's.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}

void LetterCarried(benchmark::State& state, const char* name) {
  const std::string letter = ReadLetter(name);
  std::size_t carried = 0;
  for (auto _ : state) carried = WriteInPieces(letter).size();
  state.counters["letter"] = static_cast<double>(letter.size());
  state.counters["carried"] = static_cast<double>(carried);
  // Worked out after the loop, so it adds nothing to the measured time.
  state.counters["format2_carried"] = static_cast<double>(texto::frame::Payload(letter, 2).size());
}

}  // namespace

// The peaks first, while this process holds no data its children would share.
BENCHMARK_CAPTURE(PeakMemory, random, "random")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PeakMemory, english, "english")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, random50MB, "random")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Read, random50MB, "random")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Write, english50MB, "english")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Read, english50MB, "english")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LetterCarried, letter1k, "letter-1k.txt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LetterCarried, letter10k, "letter-10k.txt")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // Must come before the benchmark library sees the arguments: it would report --peak as
  // unrecognized, and a child has to measure itself without running benchmarks.
  if (argc > 1 && std::strcmp(argv[1], "--peak") == 0) return Peak(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
