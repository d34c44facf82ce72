#pragma once
// What a window shows while a command runs: the busy cursor over the whole
// program, and an editor that refuses edits while its text can still be
// selected, scrolled and copied.

#include <QApplication>

#include "platform/Memo.h"

inline void ShowBusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
inline void RestoreCursor() { QApplication::restoreOverrideCursor(); }

inline void SetEditorReadOnly(TMemo& memo, bool readOnly) {
  memo.setReadOnly(readOnly);
  if (readOnly) memo.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}
