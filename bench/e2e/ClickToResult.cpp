// Times each command from the click to the result in the editor of the real
// main window (offscreen unless a display is chosen), on texts of 10 KB,
// 100 KB and 1 MB, next to its reference: the same two tool runs started
// directly on the same files, plus a bare editor load of the same result
// (the result file read and handed to a plain QPlainTextEdit of the same
// size that holds the command's input, as ours does). The program's own
// share is what the click costs above that sum.
// Run: bench-bin/bench_click_to_result [repeats]

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "platform/Application.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string Prose(size_t size) {
  static const char* const words[] = {"the", "river", "lantern", "quietly", "mill", "map", "nine",
                                      "harbour", "north", "bring", "meet", "old", "and", "tell"};
  std::string text;
  unsigned seed = 11;
  while (text.size() < size) {
    seed = seed * 1103515245u + 12345u;
    text += words[(seed >> 16) % std::size(words)];
    text += (seed >> 8) % 13 == 0 ? "\r\n" : " ";
  }
  text.resize(size);
  return text;
}

void Run(std::vector<std::string> words) {
  std::vector<char*> args;
  for (auto& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) std::abort();
  int status = 0;
  waitpid(pid, &status, 0);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Ms(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// Processor time in ms: this process's own, and that of the children it has
// reaped (the tools). It counts no waiting, so it holds steadier than wall
// time on a machine busy with other work.
double OwnCpuMs() {
  timespec own{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &own);
  return static_cast<double>(own.tv_sec) * 1e3 + static_cast<double>(own.tv_nsec) / 1e6;
}

double ChildrenCpuMs() {
  rusage children{};
  getrusage(RUSAGE_CHILDREN, &children);
  const auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return ms(children.ru_utime) + ms(children.ru_stime);
}

struct Cost {
  double wall = 0, own = 0, children = 0;
};

template <typename Work>
Cost Measure(Work&& work) {
  const auto start = Clock::now();
  const double own = OwnCpuMs(), children = ChildrenCpuMs();
  work();
  return {Ms(start), OwnCpuMs() - own, ChildrenCpuMs() - children};
}

// One command's rounds: the click, the tools alone and the bare load. The
// program's own share in processor time is the click's own time (its tools
// excluded) less the bare load's.
struct Series {
  std::vector<double> click, tools, load, ratio, cpuRatio, share;
  void Add(Cost c, Cost t, Cost l) {
    click.push_back(c.wall);
    tools.push_back(t.wall);
    load.push_back(l.wall);
    ratio.push_back(c.wall / (t.wall + l.wall));
    cpuRatio.push_back((c.own + c.children) / (t.children + l.own));
    share.push_back(c.own - l.own);
  }
};

std::string ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

QString Utf8(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The bare load: the result file read and put into a plain editor that holds
// the command's input, the way the program's editor does.
Cost BareLoad(QPlainTextEdit& bare, const std::string& input, const char* resultFile) {
  bare.setPlainText(Utf8(input));
  QCoreApplication::processEvents();
  return Measure([&] { bare.setPlainText(Utf8(ReadAll(resultFile))); });
}

void Print(const char* command, std::size_t size, const Series& s) {
  std::printf("%-8zu %-7s %8.1f ms %8.1f ms %8.1f ms %8.2f %9.2f %9.1f ms\n", size, command, Median(s.click),
              Median(s.tools), Median(s.load), Median(s.ratio), Median(s.cpuRatio), Median(s.share));
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::atoi(argv[1]) : 7;
  if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string tools = VEXTREL_TOOLS_DIR;
  setenv("PATH", (tools + ":" + std::getenv("PATH")).c_str(), 1);
  const auto folder = std::filesystem::temp_directory_path() / ("vextrel-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);

  static int qtArgc = 1;
  static char name[] = "vextrel";
  static char* qtArgv[] = {name, nullptr};
  auto* app = new TApplication(qtArgc, qtArgv);
  app->SetTitle("vextrel");
  app->CreateForm(Form1);
  Form1->show();
  QCoreApplication::processEvents();

  // A plain editor with our editor's size and wrapping, shown the same way.
  QPlainTextEdit bare;
  bare.setLineWrapMode(QPlainTextEdit::WidgetWidth);
  bare.resize(Form1->Memo1->size());
  bare.show();

  std::printf("%-8s %-7s %11s %11s %11s %8s %9s %12s\n", "size", "command", "click", "tools", "bare load",
              "ratio", "CPU ratio", "own share");
  for (size_t size : {size_t{10 * 1024}, size_t{100 * 1024}, size_t{1024 * 1024}}) {
    const std::string text = Prose(size);
    Series encode, decode;
    for (int i = 0; i < repeats; ++i) {
      Form1->Memo1->Lines->Buffer().SetText(text);
      QCoreApplication::processEvents();
      const Cost encodeClick = Measure([] { Form1->Button1->click(); });
      const std::string disguised = Form1->Memo1->Lines->Buffer().Text();
      QCoreApplication::processEvents();
      const Cost decodeClick = Measure([] { Form1->Button2->click(); });
      if (Form1->Memo1->Lines->Buffer().Text() != text) {
        std::fprintf(stderr, "the round trip of %zu bytes failed\n", size);
        return 1;
      }
      // The same tool runs, started directly on the same files, and the bare
      // load of what they wrote.
      std::ofstream("Z.txt", std::ios::binary) << "BEGIN\r\n" << text;
      const Cost encodeTools = Measure([&] {
        Run({tools + "/uuencode.com", "-o", "Z.txt"});
        Run({tools + "/texto.exe", "Z.UUE>Z1.txt"});
      });
      encode.Add(encodeClick, encodeTools, BareLoad(bare, text, "Z1.txt"));
      std::ofstream("Z.txt", std::ios::binary | std::ios::trunc) << disguised;
      const Cost decodeTools = Measure([&] {
        Run({tools + "/texto.exe", "-u", "Z.txt>Z1.UUE"});
        Run({tools + "/uudecode.com", "-o", "Z1.UUE"});
      });
      decode.Add(decodeClick, decodeTools, BareLoad(bare, disguised, "TEXTO.OUT"));
      for (const char* f : {"Z.txt", "Z.UUE", "Z1.txt", "Z1.UUE", "TEXTO.OUT"}) std::filesystem::remove(f);
    }
    Print("encode", size, encode);
    Print("decode", size, decode);
  }
  std::printf("(medians of %d rounds. ratio: the click over the tools plus the bare load, in wall time;\n"
              " CPU ratio: the same in processor time of the program and its tools; own share: the\n"
              " program's processor time in the click, its tools excluded, less the bare load's)\n", repeats);
  std::filesystem::current_path("/");
  std::filesystem::remove_all(folder);
  // Tearing Qt down among the other statics at exit is not worth timing.
  std::fflush(stdout);
  std::_Exit(0);
}
