// Closing the main window while a click handler waits for events: the close
// sets the terminated flag, the window stays, the handler finishes, and the
// program leaves its event loop as soon as the handler has returned.

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/Unit1.h"
#include "platform/Dialogs.h"
#include "platform/Application.h"

namespace {

TEST(CloseWhileAHandlerWaits, TheHandlerFinishesThenTheProgramEnds) {
  int argc = 1;
  char name[] = "vextrel";
  char* argv[] = {name, nullptr};
  TApplication app(argc, argv);
  app.SetTitle("vextrel");
  app.CreateForm(Form1);
  ASSERT_EQ(app.MainForm(), Form1);

  bool sawTerminated = false, stayedOnScreen = true, handlerEnded = false;
  int passesAfterClose = 0;
  bool closeRequested = false, closedInsideAPass = false;
  // Stands in for a command waiting for a tool: it processes events until
  // its work is done, the way the runner does.
  QObject::disconnect(Form1->Button1, &QPushButton::clicked, Form1, nullptr);
  QObject::connect(Form1->Button1, &QPushButton::clicked, [&] {
    QTimer::singleShot(50, [&] {
      closeRequested = true;
      closedInsideAPass = app.ProcessingMessages();
      Form1->close();
    });
    QElapsedTimer clock;
    clock.start();
    while (passesAfterClose < 5 && clock.elapsed() < 10000) {
      app.ProcessMessages();
      QThread::msleep(20);
      if (closeRequested) {
        ++passesAfterClose;
        sawTerminated = app.Terminated();
        stayedOnScreen = stayedOnScreen && Form1->isVisible();
      }
    }
    // A message at this point must not hold the end of the program back.
    ShowMessage("still here");
    handlerEnded = true;
  });

  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
  });
  app.Run();

  EXPECT_TRUE(closedInsideAPass);
  EXPECT_TRUE(handlerEnded);
  EXPECT_EQ(passesAfterClose, 5);
  EXPECT_TRUE(sawTerminated);
  EXPECT_TRUE(stayedOnScreen);
  EXPECT_TRUE(app.Terminated());
}

} // namespace
