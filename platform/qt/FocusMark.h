#pragma once
// The mark a control draws while it has the keyboard focus. The style's own
// mark is a thin outline in a shade of the selection colour, which hardly
// stands out from a dark window, and the editor's frame shows none at all;
// ours is a solid ring in the palette's text colour, which a usable palette
// sets well apart from the faces and backgrounds the ring is drawn over.

#include <QColor>
#include <QPalette>
#include <QRect>
#include <initializer_list>

class QPainter;

// The contrast ratio of two colours as the web content accessibility
// guidelines define it: (L1 + 0.05) / (L2 + 0.05) over their relative
// luminances, from 1 (the same) to 21 (black and white).
double ContrastRatio(const QColor& a, const QColor& b);

// The colour of a focus mark drawn over and beside `backgrounds`: the
// palette's text colour where it stands out at least 3:1 from each of them,
// else black or white, whichever stands out more.
QColor FocusMarkColour(const QPalette& palette, std::initializer_list<QColor> backgrounds);

// How wide the ring is, in pixels.
inline constexpr int kFocusMarkWidth = 2;

// Draws the ring just inside `rect`.
void DrawFocusMark(QPainter& painter, const QRect& rect, const QColor& colour);
