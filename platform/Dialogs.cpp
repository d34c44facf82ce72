#include "platform/Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <atomic>

#include "platform/Application.h"

namespace {
std::atomic<unsigned long> beeps{0};
}

void ShowMessage(const std::string& text) {
  QMessageBox box;
  box.setWindowTitle(Application ? QString::fromStdString(Application->Title())
                                 : QCoreApplication::applicationName());
  box.setText(QString::fromStdString(text));
  box.setTextFormat(Qt::PlainText);
  box.setIcon(QMessageBox::NoIcon);
  QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(ok);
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

void MessageBeep(unsigned /*type*/) {
  ++beeps;
  QApplication::beep();
}

unsigned long BeepCount() { return beeps.load(); }
