// The main window in a real X display with a window manager, driven through
// its keys and mouse as a person would.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QProcess>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

#include "app/Unit1.h"
#include "platform/qt/PassphraseDialog.h"
#include "platform/qt/Scaling.h"
#include "tests/app/WindowTestApp.h"

namespace {

const QRect kOuter(383, 223, 436, 541);

class MainWindow : public testing::Test {
protected:
  void SetUp() override {
    TestApplication();
    form_ = std::make_unique<TForm1>();
    ASSERT_TRUE(ShowFramed(*form_, kOuter)) << "framed at " << form_->frameGeometry().x() << ","
                                            << form_->frameGeometry().y() << " "
                                            << form_->frameGeometry().width() << "x"
                                            << form_->frameGeometry().height();
  }

  std::string Text() const { return form_->Memo1->Lines->Buffer().Text(); }
  QWidget* Focus() const { return QApplication::focusWidget(); }
  // Keys go to the window, which hands them to whatever has the focus.
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(form_->windowHandle(), key, modifiers);
  }

  std::unique_ptr<TForm1> form_;
};

TEST_F(MainWindow, OpensWithItsTitleIconAndAnEmptyFocusedEditor) {
  EXPECT_EQ(form_->windowTitle(), QStringLiteral("Vextrel- A TextTo Interface"));
  EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("vextrel"));
  EXPECT_TRUE(QGuiApplication::applicationDisplayName() == QStringLiteral("vextrel") ||
              QGuiApplication::applicationDisplayName().isEmpty());
  EXPECT_EQ(form_->windowIcon().pixmap(32, 32).size(), QSize(32, 32));
  EXPECT_EQ(Focus(), form_->Memo1);
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(form_->Button1->text(), QStringLiteral("Vextrel"));
  EXPECT_EQ(form_->Button2->text(), QStringLiteral("UnVextrel"));
  EXPECT_EQ(form_->Button1->geometry(), QRect(8, 0, 97, 25));
  EXPECT_EQ(form_->Button2->geometry(), QRect(120, 0, 97, 25));
  EXPECT_EQ(form_->Memo1->geometry().topLeft(), QPoint(0, 32));
}

TEST_F(MainWindow, TypingTabShiftTabAndEnterWorkAsInADialog) {
  QTest::keyClicks(form_->Memo1, "ab");
  Key(Qt::Key_Return);
  QTest::keyClicks(form_->Memo1, "c");
  EXPECT_EQ(Text(), "ab\r\nc");

  Key(Qt::Key_Tab);
  EXPECT_EQ(Focus(), form_->Button1);
  EXPECT_TRUE(form_->Button1->isDefault());
  Key(Qt::Key_Tab);
  EXPECT_EQ(Focus(), form_->Button2);
  EXPECT_TRUE(form_->Button2->isDefault());
  EXPECT_FALSE(form_->Button1->isDefault());
  Key(Qt::Key_Tab);
  EXPECT_EQ(Focus(), form_->Memo1);
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(Focus(), form_->Button2);
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(Focus(), form_->Button1);
  EXPECT_EQ(Text(), "ab\r\nc") << "Tab must not go into the text";
}

TEST_F(MainWindow, ButtonsClickOnMouseSpaceAndEnterAndPassTheFocusOnArrows) {
  // Only the clicks are counted here: the commands behind them have tests of
  // their own, and would start outside tools.
  QObject::disconnect(form_->Button1, &QPushButton::clicked, form_.get(), nullptr);
  QObject::disconnect(form_->Button2, &QPushButton::clicked, form_.get(), nullptr);
  QSignalSpy clicks1(form_->Button1, &QPushButton::clicked);
  QSignalSpy clicks2(form_->Button2, &QPushButton::clicked);
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  EXPECT_EQ(clicks1.count(), 1);

  form_->Button1->setFocus();
  Key(Qt::Key_Return);
  Key(Qt::Key_Space);
  EXPECT_EQ(clicks1.count(), 3);

  struct Step {
    Qt::Key key;
    QWidget* focusAfter;
  };
  for (const Step& step : {Step{Qt::Key_Right, form_->Button2}, Step{Qt::Key_Left, form_->Button1},
                           Step{Qt::Key_Down, form_->Button2}, Step{Qt::Key_Up, form_->Button1}}) {
    Key(step.key);
    EXPECT_EQ(Focus(), step.focusAfter) << "key " << step.key;
  }
  Key(Qt::Key_Right);
  Key(Qt::Key_Enter);
  EXPECT_EQ(clicks2.count(), 1);
  EXPECT_EQ(clicks1.count(), 3);
  EXPECT_EQ(Text(), "");
}

TEST_F(MainWindow, ResizingMovesTheEditorsRightAndBottomEdgesOnly) {
  const QRect memo = form_->Memo1->geometry();
  const QRect button1 = form_->Button1->geometry();
  const QRect button2 = form_->Button2->geometry();
  const QSize client = form_->size();
  for (const QSize delta : {QSize(120, 80), QSize(-60, -100), QSize(0, 0)}) {
    form_->resize(client + delta);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_->size() == client + delta; }, 3000));
    EXPECT_EQ(form_->Memo1->geometry(), memo.adjusted(0, 0, delta.width(), delta.height()));
    EXPECT_EQ(form_->Button1->geometry(), button1);
    EXPECT_EQ(form_->Button2->geometry(), button2);
  }
  // Back at its first size, the window's outer frame is the stored one again.
  EXPECT_EQ(form_->frameGeometry(), kOuter);
}

TEST_F(MainWindow, ScrollBarsOfItsOwnOnlyWhileTooSmallForTheButtons) {
  struct Row {
    QSize client;
    bool horizontal, vertical;
  };
  for (const Row& row : {Row{QSize(216, 300), true, false}, Row{QSize(217, 25), false, false},
                         Row{QSize(300, 24), false, true}, Row{QSize(100, 20), true, true},
                         Row{QSize(434, 516), false, false}}) {
    form_->resize(row.client);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_->size() == row.client; }, 3000));
    EXPECT_EQ(form_->HorzScrollBar()->isVisible(), row.horizontal) << row.client.width();
    EXPECT_EQ(form_->VertScrollBar()->isVisible(), row.vertical) << row.client.height();
  }
}

// Run a second time at another resolution (QT_FONT_DPI) by the test setup:
// the font and the controls follow the resolution, the window does not.
TEST_F(MainWindow, ScalesFontAndControlsButNeverTheWindow) {
  const int ppi = form_->logicalDpiY();
  EXPECT_EQ(form_->FontPixelHeight(), (11 * ppi + 48) / 96);
  EXPECT_EQ(form_->font().pixelSize(), form_->FontPixelHeight());
  const int measured = form_->MeasuredTextHeight();
  EXPECT_EQ(measured, QFontMetrics(form_->font()).height());
  EXPECT_EQ(form_->DesignBounds(form_->Button2), ScaledControlBounds(QRect(120, 0, 97, 25), measured, 13));
  EXPECT_EQ(form_->Button2->geometry(), form_->DesignBounds(form_->Button2));
  EXPECT_EQ(form_->frameGeometry(), kOuter);
  if (const char* expected = std::getenv("VEXTREL_EXPECT_PPI")) {
    EXPECT_EQ(ppi, std::atoi(expected));
  }
}

} // namespace

namespace {

// Answers the passphrase dialog once it is up: types `first` and (when it
// asks twice) `again`, presses Enter, notes what the dialog then says, and
// presses Escape if Enter did not close it.
struct DialogAnswer {
  QString first, again;
  QString note;
  bool asked = false, twice = false, refused = false;

  // Looks for the dialog every few milliseconds, for at most two seconds.
  void Arm(int triesLeft = 200) {
    QTimer::singleShot(10, [this, triesLeft] {
      TPassphraseDialog* dialog = nullptr;
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<TPassphraseDialog*>(window); found && found->isVisible()) dialog = found;
      }
      if (dialog == nullptr) {
        if (triesLeft > 0) Arm(triesLeft - 1);
        return;
      }
      asked = true;
      twice = dialog->ConfirmEdit != nullptr;
      // A line break comes in pasted, as a passphrase copied with the line
      // after it would.
      const auto enter = [](QLineEdit* field, const QString& text) {
        if (!text.contains('\n')) return QTest::keyClicks(field, text);
        QGuiApplication::clipboard()->setText(text);
        QTest::keySequence(field, QKeySequence::Paste);
      };
      enter(dialog->PassphraseEdit, first);
      if (twice) enter(dialog->ConfirmEdit, again);
      // Show shows what was typed in both fields, and masks it again.
      for (const auto mode : {QLineEdit::Normal, QLineEdit::Password}) {
        QTest::keyClick(dialog->ShowCheck, Qt::Key_Space);
        EXPECT_EQ(dialog->PassphraseEdit->echoMode(), mode);
        if (twice) {
          EXPECT_EQ(dialog->ConfirmEdit->echoMode(), mode);
        }
      }
      // The warning shows as the passphrase is typed.
      note = dialog->NoteLabel->isVisible() ? dialog->NoteLabel->text() : QString();
      QTest::keyClick(dialog->PassphraseEdit, Qt::Key_Return);
      if (dialog->isVisible()) {
        refused = true;
        note = dialog->NoteLabel->text();
        EXPECT_TRUE(dialog->NoteLabel->isVisible());
        QTest::keyClick(dialog->PassphraseEdit, Qt::Key_Escape);
      }
      EXPECT_FALSE(dialog->isVisible());
      // Whatever was typed is gone from the fields.
      EXPECT_TRUE(dialog->PassphraseEdit->text().isEmpty());
    });
  }
};

}  // namespace

// Ctrl+Shift+P opens the dialog: it refuses the empty passphrase and two that
// differ, warns of a weak one but takes it, and the mark shows once one is set.
TEST_F(MainWindow, CtrlShiftPSetsAPassphraseByTheRuleAndTheMarkShowsIt) {
  struct Row {
    const char* first;
    const char* again;
    bool taken;
    const char* note;
  };
  for (const Row& row :
       {Row{"", "", false, "The passphrase is empty."},
        Row{"lantern over the north", "lantern over the south", false,
            "The two passphrases differ: type the same one twice."},
        Row{"abc", "abc", true,
            "The passphrase is shorter than 12 characters and easy to guess; a few unrelated words make a strong one."},
        Row{"lantern over the north", "lantern over the north", true, ""},
        // Shown whole in the field, it would seal as something else.
        Row{"x\nmuch longer strong words here 8841", "x\nmuch longer strong words here 8841", false,
            "The passphrase holds a line break; a passphrase is one line (was more than one pasted?)."}}) {
    SCOPED_TRACE(row.first);
    form_->Passphrase.Clear();
    form_->UpdateSealMark();
    DialogAnswer answer{row.first, row.again, {}};
    answer.Arm();
    Key(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(answer.asked && answer.twice);
    EXPECT_EQ(answer.refused, !row.taken);
    EXPECT_EQ(answer.note.toStdString(), row.note);
    EXPECT_EQ(form_->Passphrase.View(), row.taken ? row.first : "");
    EXPECT_EQ(form_->SealMark->isVisible(), row.taken);
  }
  EXPECT_EQ(Focus(), form_->Memo1) << "the focus comes back to where it was";
  EXPECT_EQ(form_->SealMark->geometry(), QRect(232, 0, 193, 25));
}

// What another program reads from the X selection or the clipboard now
// (xclip, its own client): empty when nobody holds one.
std::string ReadSelection(const char* which) {
  QProcess xclip;
  xclip.start("xclip", {"-o", "-selection", which});
  // The owner may be this program: its events go on while xclip asks.
  EXPECT_TRUE(QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 10000));
  return xclip.readAllStandardOutput().toStdString();
}

// A passphrase shown (Show on) and then selected with the mouse or the keys
// goes to no selection, and Ctrl+C and Ctrl+X put it in no clipboard: both
// still hold what they held before, for any other program.
TEST_F(MainWindow, ThePassphraseFieldGivesNothingToASelectionOrTheClipboard) {
  ASSERT_TRUE(QGuiApplication::clipboard()->supportsSelection());
  QGuiApplication::clipboard()->setText("held before", QClipboard::Selection);
  QGuiApplication::clipboard()->setText("held before", QClipboard::Clipboard);
  const QString secret = QStringLiteral("lantern over the north");
  bool checked = false;
  QTimer::singleShot(200, [&] {
    auto* dialog = qobject_cast<TPassphraseDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    QLineEdit* field = dialog->PassphraseEdit;
    QTest::keyClicks(field, secret);
    QTest::keyClick(dialog->ShowCheck, Qt::Key_Space);
    ASSERT_EQ(field->echoMode(), QLineEdit::Normal);
    // By the mouse: a word double-clicked, then a drag across the field.
    QTest::mouseDClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(10, field->height() / 2));
    QTest::mousePress(field, Qt::LeftButton, Qt::NoModifier, QPoint(2, field->height() / 2));
    QTest::mouseMove(field, QPoint(field->width() - 2, field->height() / 2));
    QTest::mouseRelease(field, Qt::LeftButton, Qt::NoModifier, QPoint(field->width() - 2, field->height() / 2));
    // By the keys, then copied and cut.
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClick(field, Qt::Key_End, Qt::ShiftModifier);
    QTest::keySequence(field, QKeySequence::SelectAll);
    EXPECT_EQ(field->selectedText(), secret);
    QTest::keySequence(field, QKeySequence::Copy);
    QTest::keySequence(field, QKeySequence::Cut);
    EXPECT_EQ(field->text(), secret) << "cut took the passphrase out";
    EXPECT_EQ(field->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_FALSE(field->dragEnabled());
    EXPECT_EQ(ReadSelection("primary"), "held before");
    EXPECT_EQ(ReadSelection("clipboard"), "held before");
    checked = true;
    QTest::keyClick(field, Qt::Key_Escape);
  });
  Key(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(checked);
  EXPECT_EQ(ReadSelection("primary"), "held before") << "the dialog's end gave the selection away";
}

// The editor's context menu holds the two passphrase entries after its own;
// Forget is there only once one is set. (The mouse's way to it is in the
// screen reader's test, which can see where the entries are.)
TEST_F(MainWindow, TheEditorsMenuSetsAndForgetsThePassphrase) {
  auto openMenu = [&] {
    const QPoint at(20, 20);
    QContextMenuEvent request(QContextMenuEvent::Keyboard, at, form_->Memo1->viewport()->mapToGlobal(at));
    QApplication::sendEvent(form_->Memo1->viewport(), &request);
    EXPECT_TRUE(QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
                                3000));
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  };
  QMenu* menu = openMenu();
  ASSERT_NE(menu, nullptr);
  QList<QAction*> actions = menu->actions();
  ASSERT_GE(actions.size(), 3);
  EXPECT_TRUE(actions[actions.size() - 3]->isSeparator());
  EXPECT_EQ(actions[actions.size() - 2]->text(), QStringLiteral("Set Passphrase\u2026"));
  EXPECT_TRUE(actions[actions.size() - 2]->isEnabled());
  EXPECT_EQ(actions[actions.size() - 1]->text(), QStringLiteral("Forget Passphrase"));
  EXPECT_FALSE(actions[actions.size() - 1]->isEnabled());

  DialogAnswer answer{"lantern over the north", "lantern over the north", {}};
  answer.Arm();
  actions[actions.size() - 2]->trigger();
  menu->close();
  EXPECT_TRUE(answer.asked);
  EXPECT_EQ(form_->Passphrase.View(), "lantern over the north");
  EXPECT_TRUE(form_->SealMark->isVisible());

  menu = openMenu();
  ASSERT_NE(menu, nullptr);
  QAction* forget = menu->actions().back();
  EXPECT_TRUE(forget->isEnabled());
  forget->trigger();
  menu->close();
  EXPECT_TRUE(form_->Passphrase.Empty());
  EXPECT_FALSE(form_->SealMark->isVisible());
}
