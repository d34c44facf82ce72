// The runner in the real window: the window stays live while a tool runs, and
// a tool that cannot start is reported in the message box. Keys come from the
// X server (xdotool), the way a person's typing does.
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "RunnerTestSupport.h"

extern char** environ;

namespace {

using runner_test::HelperLine;
using runner_test::MonotonicNs;

// Sends X input as a person would: xdotool ARGS..., waited for.
void Xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(status, 0);
}

// Notes the time of every paint of a widget.
class PaintLog : public QObject {
public:
  explicit PaintLog(QWidget* widget) { widget->installEventFilter(this); }
  std::vector<std::int64_t> timesNs;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) timesNs.push_back(MonotonicNs());
    return false;
  }
};

class RunnerWindow : public runner_test::InTempFolder {
protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "runner_window_tests";
    static char* argv[] = {name, nullptr};
    application_ = new TApplication(argc, argv);
    Application->SetTitle("vextrel");
    Application->CreateForm(Form1);
    Form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
  }
  static void TearDownTestSuite() {
    delete application_;
    application_ = nullptr;
  }

  static TApplication* application_;
};
TApplication* RunnerWindow::application_ = nullptr;

TEST_F(RunnerWindow, WindowRepaintsAndTakesTypingWhileAToolRuns) {
  Form1->Memo1->setPlainText(QString());
  Form1->Memo1->setFocus();
  PaintLog paints(Form1->Memo1->viewport());
  std::int64_t typedNs = 0;
  QTimer::singleShot(300, Form1, [&] {
    Xdotool({"type", "--delay", "5", "typed while waiting"});
    typedNs = MonotonicNs();
  });

  const std::int64_t startNs = MonotonicNs();
  runner::RunResult result;
  ASSERT_TRUE(Form1->RunProgramAndWaitForRelease(HelperLine("sleep-ms", "1200"), &result));
  const std::int64_t childEndNs = std::stoll(result.errorTail);

  EXPECT_GT(typedNs, startNs);
  EXPECT_LT(typedNs, childEndNs);
  EXPECT_EQ(Form1->Memo1->toPlainText(), QStringLiteral("typed while waiting"));
  // The typed text was drawn while the tool still ran.
  bool paintedWhileWaiting = false;
  for (std::int64_t paint : paints.timesNs) paintedWhileWaiting |= paint > typedNs && paint < childEndNs;
  EXPECT_TRUE(paintedWhileWaiting);
}

TEST_F(RunnerWindow, ToolThatCannotStartIsReportedInTheMessageBox) {
  const std::string line = "\"no-such-tool.com\" -o Z.txt";
  const unsigned long beepsBefore = BeepCount();
  QString caption;
  QString text;
  QStringList buttons;
  QMessageBox::Icon icon = QMessageBox::Warning;
  unsigned long beepsWithBox = 0;
  bool answered = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || answered || !box->isActiveWindow()) return;
    answered = true;
    caption = box->windowTitle();
    text = box->text();
    icon = box->icon();
    for (QAbstractButton* button : box->buttons()) buttons << button->text();
    beepsWithBox = BeepCount();
    Xdotool({"key", "Return"});
  });
  poll.start(50);

  EXPECT_FALSE(Form1->RunProgramAndWaitForRelease(line));
  poll.stop();
  ASSERT_TRUE(answered);
  EXPECT_EQ(beepsWithBox, beepsBefore + 1);
  EXPECT_EQ(BeepCount(), beepsBefore + 1);
  EXPECT_EQ(caption, QStringLiteral("vextrel"));
  // Led by the sentence in the user's words, as every message of the window.
  EXPECT_EQ(text.toStdString(), "vextrel could not start one of its tools, so nothing was done: it may not be "
                                "installed whole.\n\nCould not start the RunTime Module: " + line +
                                    "\nNo such file or directory");
  EXPECT_EQ(icon, QMessageBox::NoIcon);
  EXPECT_EQ(buttons, QStringList{QStringLiteral("OK")});
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
