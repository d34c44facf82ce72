// What the runner reaches through the application: the message box and the
// beep, as a person sees and answers them.

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/ApplicationRunHost.h"
#include "platform/Dialogs.h"
#include "tests/app/WindowTestApp.h"

namespace {

struct SeenBox {
  QString caption, text;
  bool modal = false, hasIcon = true;
  QStringList buttons;
  bool okIsDefault = false, okIsEscape = false;
  bool textSelectable = false;
};

// Looks at the box once it is up, then answers it with `key`.
void AnswerBox(SeenBox& seen, Qt::Key key) {
  QTimer::singleShot(0, [&seen, key] {
    QWidget* active = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (active = QApplication::activeModalWidget()) != nullptr; }, 5000));
    auto* box = qobject_cast<QMessageBox*>(active);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(box));
    seen.caption = box->windowTitle();
    seen.text = box->text();
    seen.modal = box->isModal();
    seen.hasIcon = box->icon() != QMessageBox::NoIcon;
    for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
    seen.okIsDefault = box->defaultButton() && box->defaultButton()->text() == "OK";
    seen.okIsEscape = box->escapeButton() && box->escapeButton()->text() == "OK";
    const Qt::TextInteractionFlags selectable = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    seen.textSelectable = (box->textInteractionFlags() & selectable) == selectable;
    QTest::keyClick(box, key);
  });
}

TEST(MessageBoxAndBeep, TheBoxHasTheTitleAsCaptionOneOkButtonAndNoIcon) {
  TestApplication();
  for (const Qt::Key answer : {Qt::Key_Return, Qt::Key_Escape}) {
    SeenBox seen;
    AnswerBox(seen, answer);
    ShowMessage("Could not start the RunTime Module: \"texto.exe\" -u Z.txt>Z1.UUE");
    EXPECT_EQ(seen.caption, QStringLiteral("vextrel"));
    EXPECT_EQ(seen.text, QStringLiteral("Could not start the RunTime Module: \"texto.exe\" -u Z.txt>Z1.UUE"));
    EXPECT_TRUE(seen.modal);
    EXPECT_FALSE(seen.hasIcon);
    EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("OK")});
    EXPECT_TRUE(seen.okIsDefault);
    EXPECT_TRUE(seen.okIsEscape);
    EXPECT_TRUE(seen.textSelectable);
  }
}

TEST(MessageBoxAndBeep, TheRunHostBeepsAndShowsThroughTheApplication) {
  TestApplication();
  ApplicationRunHost host;
  const unsigned long before = BeepCount();
  host.Beep();
  EXPECT_EQ(BeepCount(), before + 1);

  SeenBox seen;
  AnswerBox(seen, Qt::Key_Return);
  host.ShowMessage("tool failed");
  // Led, as every message the window shows, by a sentence in the user's words.
  EXPECT_EQ(seen.text, QStringLiteral("Something went wrong: the lines below say what.\n\ntool failed"));
  EXPECT_EQ(seen.caption, QStringLiteral("vextrel"));
}

} // namespace
