// The disguised text in the program's editor at the window's stored size:
// every line shows whole, none is broken in two by the editor's wrapping.

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

#include "TextoSamples.h"
#include "app/Unit1.h"
#include "tests/app/WindowTestApp.h"
#include "texto.h"

namespace {

const QRect kOuter(383, 223, 436, 541);

// The room a line has before the editor wraps it.
int RoomForALine(const QPlainTextEdit& editor) {
  return editor.viewport()->width() - 2 * static_cast<int>(editor.document()->documentMargin()) -
         editor.cursorWidth();
}

TEST(TextoInTheEditor, EveryLineShowsWhole) {
  TestApplication();
  auto form = std::make_unique<TForm1>();
  ASSERT_TRUE(ShowFramed(*form, kOuter));
  const QPlainTextEdit& editor = *form->Memo1;
  const QFontMetrics metrics(editor.font());
  const int room = RoomForALine(editor);

  const std::string text = texto::Disguise(texto_test::RandomBytes(30000, 41));
  std::istringstream lines(text);
  int widest = 0;
  for (std::string line; std::getline(lines, line);)
    widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(line)));
  EXPECT_LE(widest, room) << "font " << editor.font().family().toStdString() << " "
                          << editor.font().pixelSize() << " px";
  std::cout << "widest line " << widest << " px of " << room << " px in "
            << editor.font().family().toStdString() << " " << editor.font().pixelSize() << " px\n";
}

}  // namespace
