#pragma once
// The editor (TMemo): its text as lines (Lines, a TStrings), and the entries
// its context menu shows after its own (SetMenuEntries).

#include "platform/Shortcuts.h"

#ifdef VEXTREL_PLATFORM_WINDOWS
#include "platform/windows/Memo.h"
#else
#include "platform/qt/Memo.h"
#endif
