// What a load through the editor's line view costs next to handing Qt the
// same text directly, and how fast the byte <-> editor conversions run.
// Run with QT_QPA_PLATFORM=offscreen where there is no display.

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <utility>
#include <string>

#include "platform/EditorText.h"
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

// Prose-like text of `size` bytes: lines of about 60 bytes ending in CR LF,
// or one line of words, with a few multi-byte characters in it.
std::string MakeText(std::size_t size, Shape shape) {
  static const std::string words[] = {"the ", "quick ", "brown ", "fox ", "jumps ", "over ",
                                      "caf\xC3\xA9 ", "lazy ", "dog, ", "and ", "runs "};
  std::string text;
  text.reserve(size + 16);
  std::size_t lineLength = 0, i = 0;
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

struct Fixture {
  QTemporaryDir dir;
  std::string path;
  std::string text;
};

Fixture& TextFile(std::size_t size, Shape shape) {
  static std::map<std::pair<std::size_t, int>, Fixture> files;
  Fixture& f = files[{size, shape}];
  if (f.path.empty()) {
    f.text = MakeText(size, shape);
    f.path = f.dir.filePath(QStringLiteral("text.txt")).toStdString();
    std::ofstream(f.path, std::ios::binary) << f.text;
  }
  return f;
}

void ShowEditor(QPlainTextEdit& editor) {
  editor.resize(425, 473);
  editor.show();
  QCoreApplication::processEvents();
}

// Each load goes into a fresh, shown editor, as the first load of a session
// does; building and tearing down the editor is not timed. The load counts
// until the editor has painted.
template <typename Editor, typename Load>
void TimeLoads(benchmark::State& state, Load&& load) {
  App();
  for (auto _ : state) {
    state.PauseTiming();
    auto editor = std::make_unique<Editor>();
    ShowEditor(*editor);
    state.ResumeTiming();
    load(*editor);
    QCoreApplication::processEvents();
    state.PauseTiming();
    editor.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

const Fixture& FileFor(const benchmark::State& state) {
  return TextFile(static_cast<std::size_t>(state.range(0)), Shape(state.range(1)));
}

QString QtText(const Fixture& file) {
  return QString::fromUtf8(file.text.data(), static_cast<qsizetype>(file.text.size()));
}

// Our load: file read, line breaks, bytes to characters, into the editor.
void BM_LoadThroughLines(benchmark::State& state) {
  const Fixture& file = FileFor(state);
  TimeLoads<TMemo>(state, [&](TMemo& memo) { memo.Lines->LoadFromFile(file.path); });
}

// Qt alone, text ready in memory, on an editor with the program's settings
// (both scroll bars always shown): what our layer adds is the difference.
void BM_SetPlainTextSameSettings(benchmark::State& state) {
  const QString text = QtText(FileFor(state));
  TimeLoads<TMemo>(state, [&](TMemo& memo) { memo.QPlainTextEdit::setPlainText(text); });
}

// What a program without our layer does to load the same file: read it,
// decode it, hand it over. Same editor settings as ours.
void BM_BareLoadFromFile(benchmark::State& state) {
  const Fixture& file = FileFor(state);
  const QString path = QString::fromStdString(file.path);
  TimeLoads<TMemo>(state, [&](TMemo& memo) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) state.SkipWithError("cannot open the text");
    memo.QPlainTextEdit::setPlainText(QString::fromUtf8(in.readAll()));
  });
}

// Qt alone on an editor with Qt's default settings.
void BM_BareSetPlainText(benchmark::State& state) {
  const QString text = QtText(FileFor(state));
  TimeLoads<QPlainTextEdit>(state, [&](QPlainTextEdit& editor) { editor.setPlainText(text); });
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

// Loaded files with LF breaks are copied once; CR LF files are only scanned.
void BM_NormalizeLineBreaks(benchmark::State& state) {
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
    NormalizeLineBreaks(bytes, none);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

constexpr int64_t kMB = 1000 * 1000;

} // namespace

BENCHMARK(BM_LoadThroughLines)
    ->ArgsProduct({{1 * kMB, 10 * kMB}, {kShortLines, kOneLine}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SetPlainTextSameSettings)
    ->ArgsProduct({{1 * kMB, 10 * kMB}, {kShortLines, kOneLine}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BareLoadFromFile)
    ->ArgsProduct({{1 * kMB, 10 * kMB}, {kShortLines, kOneLine}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BareSetPlainText)
    ->ArgsProduct({{1 * kMB, 10 * kMB}, {kShortLines, kOneLine}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BytesToEditorText)->Arg(10 * kMB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorTextToBytes)->Arg(10 * kMB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalizeLineBreaks)->ArgsProduct({{10 * kMB}, {0, 1}})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
