#include "platform/Busy.h"

#include <QApplication>

void ShowBusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
void RestoreCursor() { QApplication::restoreOverrideCursor(); }

void SetEditorReadOnly(TMemo& memo, bool readOnly) {
  memo.setReadOnly(readOnly);
  if (readOnly) memo.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}
