#pragma once
// A line of text on the form (TLabel), named by its text for screen readers.
// It can be hidden and shown again. Set up as a form description's control
// is: SetName, SetCaption, SetBounds, SetAnchors, SetToolTip,
// SetAccessibleDescription, SetVisible.

#ifdef VEXTREL_PLATFORM_WINDOWS
#include "platform/windows/Label.h"
#else
#include "platform/qt/Label.h"
#endif
