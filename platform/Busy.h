#pragma once
// What a window shows while a command runs: the busy cursor over the whole
// program, and an editor that refuses edits while its text can still be
// selected, scrolled and copied.

#include "platform/Memo.h"

// The busy cursor until RestoreCursor().
void ShowBusyCursor();
void RestoreCursor();

void SetEditorReadOnly(TMemo& memo, bool readOnly);
