#pragma once
// How a form laid out at one screen resolution and font adapts to another:
// the font follows the screen's resolution, then the controls follow the
// font's measured height. The window's own outer size never changes.

#include <QRect>

// The font height (negative: character height without internal leading) at
// `screenPixelsPerInch`, rounded to the nearest pixel, halves away from zero.
int ScaledFontHeight(int designFontHeight, int designPixelsPerInch, int screenPixelsPerInch);

// A control's bounds once the font's measured text height is known: each of
// its four edges is multiplied by measured / design height and rounded.
QRect ScaledControlBounds(const QRect& bounds, int measuredTextHeight, int designTextHeight);
