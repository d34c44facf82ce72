#pragma once
// A push button (TButton): a click, from the mouse or from Space or Enter
// while it has the focus, calls its OnClick.

#include <chrono>

#include "platform/Classes.h"

#ifdef VEXTREL_PLATFORM_WINDOWS
#include "platform/windows/Button.h"
#else
#include "platform/qt/Button.h"
#endif

// Whether the click being handled now came from the mouse, not from Space or
// Enter on a focused button.
bool ClickFromTheMouse();
// The system's double-click time: a second click within it of the first is
// the second half of a double click.
std::chrono::milliseconds DoubleClickInterval();
