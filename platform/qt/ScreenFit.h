#pragma once
// Where a window opens when its stored bounds do not fit the screen: a
// scaled screen (a larger font or a scale factor) or a small one gives fewer
// device-independent pixels than the window was laid out for.

#include <QRect>

// `outer` (the frame, title bar included) as it stands where it lies within
// `available`; otherwise shrunk to at most the size of `available` and moved
// into it by the least distance, so that no part of it is off the screen.
QRect FitOnScreen(const QRect& outer, const QRect& available);
