// What a load through the editor's line view costs next to handing Qt the
// same text directly, and how fast the byte <-> editor conversions run.
// Run with QT_QPA_PLATFORM=offscreen where there is no display.
//
// The loads are timed in pairs rather than one benchmark after the other: on
// a shared machine the background load drifts over minutes, and the heap a
// large document leaves behind changes what the next one costs. So each
// round loads the same text once in every way, in a rotating order, and the
// figures are medians over the rounds. The counters give each way's median
// in milliseconds of process CPU time (what the machine's other users do not
// change much) and of wall time, and our load's ratio to each of the others.

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/EditorText.h"
#include "platform/Memo.h"
#include "text/LineBreaks.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "vextrel-bench";
  static char* argv[] = {name, nullptr};
  if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = [] {
    auto* qt = new QApplication(argc, argv);
    // Fonts, glyph caches and the first window cost once per process: pay
    // them here rather than in whichever benchmark happens to run first.
    // So does growing the heap to hold a large document the first time.
    QString text;
    while (text.size() < 2000000) text += QStringLiteral("warm up the heap and the caf\u00e9\n");
    QPlainTextEdit warmUp;
    warmUp.show();
    warmUp.setPlainText(text);
    QCoreApplication::processEvents();
    return qt;
  }();
  return *app;
}

enum Shape { kShortLines = 0, kOneLine = 1 };
// Into a fresh editor, as the first load of a session; or over a text of the
// same size and shape, as a command's load over the user's text.
enum Into { kFreshEditor = 0, kOverAText = 1 };

// Prose-like text of `size` bytes: lines of about 60 bytes ending in CR LF,
// or one line of words, with a few multi-byte characters in it. `variant`
// shifts the words so that two texts differ from their first byte.
std::string MakeText(std::size_t size, Shape shape, std::size_t variant = 0) {
  static const std::string words[] = {"the ", "quick ", "brown ", "fox ", "jumps ", "over ",
                                      "caf\xC3\xA9 ", "lazy ", "dog, ", "and ", "runs "};
  std::string text;
  text.reserve(size + 16);
  std::size_t lineLength = 0, i = variant;
  while (text.size() < size) {
    const std::string& word = words[i++ % std::size(words)];
    text += word;
    lineLength += word.size();
    if (shape == kShortLines && lineLength > 58) {
      text += "\r\n";
      lineLength = 0;
    }
  }
  text.resize(size);
  return text;
}

QString QtText(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

struct Fixture {
  QTemporaryDir dir;
  std::string path;
  std::string text;
  QString qtText;
  QString earlier;  // what the editor holds before a load over a text
};

Fixture& TextFile(std::size_t size, Shape shape) {
  static std::map<std::pair<std::size_t, int>, Fixture> files;
  Fixture& f = files[{size, shape}];
  if (f.path.empty()) {
    f.text = MakeText(size, shape);
    f.qtText = QtText(f.text);
    f.earlier = QtText(MakeText(size, shape, 1));
    f.path = f.dir.filePath(QStringLiteral("text.txt")).toStdString();
    std::ofstream(f.path, std::ios::binary) << f.text;
  }
  return f;
}

double CpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One way of loading the text, timed from the call until the editor has
// painted. Building the editor, filling it beforehand and tearing it down
// are not timed.
struct Way {
  Way(const char* wayName, std::function<std::unique_ptr<QPlainTextEdit>()> make,
      std::function<void(QPlainTextEdit&)> loadText)
      : name(wayName), makeEditor(std::move(make)), load(std::move(loadText)) {}
  const char* name;
  std::function<std::unique_ptr<QPlainTextEdit>()> makeEditor;
  std::function<void(QPlainTextEdit&)> load;
  std::vector<double> cpu, wall;
};

void TimeOnce(Way& way, const QString* earlier, bool record) {
  std::unique_ptr<QPlainTextEdit> editor = way.makeEditor();
  editor->resize(425, 473);
  editor->show();
  if (earlier) editor->setPlainText(*earlier);
  QCoreApplication::processEvents();
  const double cpuStart = CpuMilliseconds();
  QElapsedTimer wall;
  wall.start();
  way.load(*editor);
  QCoreApplication::processEvents();
  const double wallMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
  const double cpuMs = CpuMilliseconds() - cpuStart;
  editor.reset();
  QCoreApplication::processEvents();
  if (record) {
    way.cpu.push_back(cpuMs);
    way.wall.push_back(wallMs);
  }
}

// Args: size in bytes, shape, into. Each benchmark iteration is one round.
void BM_LoadAgainstBare(benchmark::State& state) {
  App();
  const Fixture& file =
      TextFile(static_cast<std::size_t>(state.range(0)), Shape(state.range(1)));
  const QString* earlier = state.range(2) == kOverAText ? &file.earlier : nullptr;
  const QString path = QString::fromStdString(file.path);
  auto memo = [] { return std::unique_ptr<QPlainTextEdit>(new TMemo); };
  std::array<Way, 4> ways{{
      // Ours: file read, line breaks, bytes to characters, into the editor.
      {"ours", memo,
       [&](QPlainTextEdit& e) { static_cast<TMemo&>(e).Lines->LoadFromFile(file.path); }},
      // Qt alone with the text ready in memory, on an editor with Qt's own
      // settings: the goal is measured against this one.
      {"bare", [] { return std::make_unique<QPlainTextEdit>(); },
       [&](QPlainTextEdit& e) { e.setPlainText(file.qtText); }},
      // The same on an editor with the program's settings (both scroll bars
      // always shown): what our layer itself adds is the difference.
      {"same", memo, [&](QPlainTextEdit& e) { e.QPlainTextEdit::setPlainText(file.qtText); }},
      // What a program without our layer does to load the file: read it,
      // decode it, hand it over.
      {"file", memo,
       [&](QPlainTextEdit& e) {
         QFile in(path);
         if (!in.open(QIODevice::ReadOnly)) state.SkipWithError("cannot open the text");
         e.QPlainTextEdit::setPlainText(QString::fromUtf8(in.readAll()));
       }},
  }};
  for (Way& way : ways) TimeOnce(way, earlier, false);  // warm-up round

  std::size_t round = 0;
  for (auto _ : state) {
    double ours = 0;
    for (std::size_t k = 0; k < ways.size(); ++k) {
      Way& way = ways[(round + k) % ways.size()];
      TimeOnce(way, earlier, true);
      if (&way == &ways[0]) ours = way.wall.back();
    }
    state.SetIterationTime(ours / 1e3);
    ++round;
  }

  const double oursCpu = Median(ways[0].cpu), oursWall = Median(ways[0].wall);
  for (const Way& way : ways) {
    const std::string name = way.name;
    state.counters[name + "_cpu_ms"] = Median(way.cpu);
    state.counters[name + "_wall_ms"] = Median(way.wall);
    if (&way == &ways[0]) continue;
    state.counters["x_" + name + "_cpu"] = oursCpu / Median(way.cpu);
    state.counters["x_" + name + "_wall"] = oursWall / Median(way.wall);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// A load of a file whose text the editor holds already: compared, not
// handed over, so the editor keeps its caret and scroll position.
void BM_LoadOfTheTextAlreadyShown(benchmark::State& state) {
  App();
  const Fixture& file = TextFile(static_cast<std::size_t>(state.range(0)), kShortLines);
  TMemo memo;
  memo.resize(425, 473);
  memo.show();
  memo.Lines->LoadFromFile(file.path);
  QCoreApplication::processEvents();
  for (auto _ : state) {
    memo.Lines->LoadFromFile(file.path);
    QCoreApplication::processEvents();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_BytesToEditorText(benchmark::State& state) {
  const Fixture& file = TextFile(static_cast<std::size_t>(state.range(0)), kShortLines);
  for (auto _ : state) benchmark::DoNotOptimize(BytesToEditorText(file.text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_EditorTextToBytes(benchmark::State& state) {
  const Fixture& file = TextFile(static_cast<std::size_t>(state.range(0)), kShortLines);
  const QString text = BytesToEditorText(file.text);
  for (auto _ : state) benchmark::DoNotOptimize(EditorTextToBytes(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// The equality test of a load that finds the text unchanged: a whole pass.
void BM_EditorTextEquals(benchmark::State& state) {
  const Fixture& file = TextFile(static_cast<std::size_t>(state.range(0)), kShortLines);
  const QString text = BytesToEditorText(file.text);
  for (auto _ : state) benchmark::DoNotOptimize(EditorTextEquals(text, file.text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// Loaded files with LF breaks are copied once; CR LF files are only scanned.
void BM_NormaliseLineBreaks(benchmark::State& state) {
  std::string crlf = TextFile(static_cast<std::size_t>(state.range(0)), kShortLines).text;
  std::string lf;
  for (char c : crlf)
    if (c != '\r') lf += c;
  const std::string& source = state.range(1) ? lf : crlf;
  const LeadByteSet none;
  for (auto _ : state) {
    state.PauseTiming();
    std::string bytes = source;
    state.ResumeTiming();
    NormaliseLineBreaks(bytes, none);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

constexpr int64_t kMB = 1000 * 1000;

} // namespace

// Rounds per case: enough for a stable median, few where one load takes
// seconds. Each case is its own family, as the round count belongs to one.
#define LOAD_CASE(bytes, shape, into, rounds)                                                    \
  BENCHMARK(BM_LoadAgainstBare)                                                                \
      ->ArgNames({"bytes", "oneline", "over"})                                                 \
      ->Args({bytes, shape, into})                                                             \
      ->Iterations(rounds)                                                                     \
      ->UseManualTime()                                                                        \
      ->Unit(benchmark::kMillisecond)
LOAD_CASE(1 * kMB, kShortLines, kFreshEditor, 15);
LOAD_CASE(10 * kMB, kShortLines, kFreshEditor, 9);
LOAD_CASE(1 * kMB, kOneLine, kFreshEditor, 7);
LOAD_CASE(10 * kMB, kOneLine, kFreshEditor, 3);
LOAD_CASE(1 * kMB, kShortLines, kOverAText, 15);
LOAD_CASE(10 * kMB, kShortLines, kOverAText, 9);
LOAD_CASE(1 * kMB, kOneLine, kOverAText, 7);
BENCHMARK(BM_LoadOfTheTextAlreadyShown)->Arg(10 * kMB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BytesToEditorText)->Arg(10 * kMB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorTextToBytes)->Arg(10 * kMB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorTextEquals)->Arg(10 * kMB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormaliseLineBreaks)->ArgsProduct({{10 * kMB}, {0, 1}})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
