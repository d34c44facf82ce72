#include "platform/qt/ScreenFit.h"

#include <algorithm>

QRect FitOnScreen(const QRect& outer, const QRect& available) {
  if (available.isEmpty() || available.contains(outer)) return outer;
  const int width = std::min(outer.width(), available.width());
  const int height = std::min(outer.height(), available.height());
  const int left = std::clamp(outer.left(), available.left(), available.left() + available.width() - width);
  const int top = std::clamp(outer.top(), available.top(), available.top() + available.height() - height);
  return QRect(left, top, width, height);
}
