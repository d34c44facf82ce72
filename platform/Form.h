#pragma once
// The base of every window of the program (TForm). A form description sets
// its stored settings (Left, Top, Width, Height, PixelsPerInch, TextHeight,
// FontName, FontHeight, AutoScroll; Anchors on a control) and the form's
// constructor calls Loaded() once the controls exist. It places itself at
// its stored outer bounds, scales its controls to the screen, keeps them
// anchored to its edges, tells a running command by its busy state
// (SetBusy), and takes keys that work wherever the focus is (AddShortcut).

#include "platform/Classes.h"
#include "platform/Shortcuts.h"

#ifdef VEXTREL_PLATFORM_WINDOWS
#include "platform/windows/Form.h"
#else
#include "platform/qt/Form.h"
#endif
