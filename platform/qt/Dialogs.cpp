#include "platform/Dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <atomic>

#include "platform/Application.h"

namespace {

std::atomic<unsigned long> beeps{0};

// A user who meets an error wants to paste it into a report: the text can
// be selected with the mouse or the keys and copied with Ctrl+C. The mouse
// reaches it with a click; Tab reaches it from the OK button, so the keys
// alone do too.
void LetTheTextBeCopied(QMessageBox& box) {
  box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  for (QLabel* label : box.findChildren<QLabel*>()) {
    if (label->text() == box.text()) label->setFocusPolicy(Qt::StrongFocus);
  }
}

// The program's box: its title, `text` as plain text, and `icon`.
void Fill(QMessageBox& box, const std::string& text, QMessageBox::Icon icon) {
  box.setWindowTitle(Application ? QString::fromStdString(Application->Title())
                                 : QCoreApplication::applicationName());
  box.setText(QString::fromStdString(text));
  box.setTextFormat(Qt::PlainText);
  box.setIcon(icon);
}

}  // namespace

void ShowMessage(const std::string& text) {
  QMessageBox box;
  Fill(box, text, QMessageBox::NoIcon);
  QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
  LetTheTextBeCopied(box);
  if (Application && Application->Terminated()) {
    // The user has already asked the program to end: nobody waits for this
    // answer, and a modal box must not hold the end back.
    box.show();
    QCoreApplication::processEvents();
    box.close();
    return;
  }
  box.exec();
}

bool AskYesNo(const std::string& question) {
  QMessageBox box;
  Fill(box, question, QMessageBox::Question);
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  LetTheTextBeCopied(box);
  // Once the end is asked for, a nested event loop's exec() returns at
  // once: the box waits for its answer by handling events itself.
  box.setWindowModality(Qt::ApplicationModal);
  box.show();
  while (box.isVisible()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return box.clickedButton() == box.button(QMessageBox::Yes);
}

void MessageBeep(unsigned /*type*/) {
  ++beeps;
  QApplication::beep();
}

unsigned long BeepCount() { return beeps.load(); }
