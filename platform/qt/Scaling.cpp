#include "platform/qt/Scaling.h"

#include <cmath>

namespace {
int MulDivRounded(int value, int numerator, int denominator) {
  return static_cast<int>(std::lround(static_cast<double>(value) * numerator / denominator));
}
} // namespace

int ScaledFontHeight(int designFontHeight, int designPixelsPerInch, int screenPixelsPerInch) {
  if (designPixelsPerInch <= 0 || screenPixelsPerInch == designPixelsPerInch)
    return designFontHeight;
  return MulDivRounded(designFontHeight, screenPixelsPerInch, designPixelsPerInch);
}

QRect ScaledControlBounds(const QRect& bounds, int measuredTextHeight, int designTextHeight) {
  if (designTextHeight <= 0 || measuredTextHeight == designTextHeight) return bounds;
  const int left = MulDivRounded(bounds.x(), measuredTextHeight, designTextHeight);
  const int top = MulDivRounded(bounds.y(), measuredTextHeight, designTextHeight);
  const int right = MulDivRounded(bounds.x() + bounds.width(), measuredTextHeight, designTextHeight);
  const int bottom =
      MulDivRounded(bounds.y() + bounds.height(), measuredTextHeight, designTextHeight);
  return QRect(left, top, right - left, bottom - top);
}
