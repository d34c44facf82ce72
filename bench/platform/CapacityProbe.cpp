// Measures what a load of a given size costs the editor, to choose its
// capacity: the load's time, the time a keystroke and a page scroll take
// afterwards, and the process's peak memory.
//   bench_platform_capacity MEGABYTES [lines|oneline]
// Run with QT_QPA_PLATFORM=offscreen where there is no display.

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>

#include "platform/Memo.h"

// One clock serves all three timings: restart() returns the time since the last mark and starts
// the next, so each step runs processEvents() first to have its repaint counted in its own figure.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_platform_capacity MEGABYTES [lines|oneline]\n");
    return 2;
  }
  // This has to come before the QApplication is built, since that is when Qt picks its platform
  // plugin.
  if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // Megabytes are decimal here, so an argument of 10 gives 10,000,000 bytes; text that is not a
  // number gives 0 and an empty file.
  const std::size_t size = std::strtoul(argv[1], nullptr, 10) * 1000u * 1000u;
  const bool oneLine = argc > 2 && std::strcmp(argv[2], "oneline") == 0;
  // A count of 1 shows Qt the program name alone. QApplication keeps a reference to this variable,
  // so it must live as long as app.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);

  std::string text;
  text.reserve(size);
  const std::string line = "the quick brown fox jumps over the lazy caf\xC3\xA9 dog again and";
  while (text.size() < size) text += oneLine ? line + " " : line + "\r\n";
  // The loop stops up to one line past the size, and this cut may fall inside a CR LF or a
  // two-byte character.
  text.resize(size);
  QTemporaryDir dir;
  const std::string path = dir.filePath(QStringLiteral("big.txt")).toStdString();
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the load reads it.
  std::ofstream(path, std::ios::binary) << text;
  text = std::string();

  TMemo memo;
  memo.resize(425, 473);
  memo.show();
  QCoreApplication::processEvents();

  QElapsedTimer clock;
  clock.start();
  try {
    memo.Lines->LoadFromFile(path);
  } catch (const std::exception& e) {
    std::printf("load refused: %s\n", e.what());
    return 1;
  }
  QCoreApplication::processEvents();
  const qint64 loadMs = clock.restart();

  memo.moveCursor(QTextCursor::End);
  QTest::keyClick(&memo, Qt::Key_X);
  QCoreApplication::processEvents();
  const qint64 keyMs = clock.restart();

  memo.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
  QCoreApplication::processEvents();
  const qint64 scrollMs = clock.restart();

  // Linux reports ru_maxrss in KiB, and as a peak over the whole process, so building the text
  // counts too.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%zu MB %s: load %lld ms, keystroke %lld ms, page up %lld ms, peak RSS %ld MB\n",
              size / 1000000, oneLine ? "one line" : "short lines", static_cast<long long>(loadMs),
              static_cast<long long>(keyMs), static_cast<long long>(scrollMs),
              usage.ru_maxrss / 1024);
  return 0;
}
