#pragma once
// A bar that shows how far a piece of work has come (TProgressBar): its
// Position between Min and Max (0 and 100 unless SetRange says otherwise),
// read out by screen readers as such. Set up as the other controls are
// (SetName, SetBounds, SetAnchors); it can be hidden and shown again.

#include "platform/Classes.h"

#ifdef VEXTREL_PLATFORM_WINDOWS
#include "platform/windows/ProgressBar.h"
#else
#include "platform/qt/ProgressBar.h"
#endif
