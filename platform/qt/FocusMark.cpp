#include "platform/qt/FocusMark.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kLeastContrast = 3.0;

double Linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour) {
  const QColor rgb = colour.toRgb();
  return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) + 0.0722 * Linear(rgb.blueF());
}

double LeastContrast(const QColor& colour, std::initializer_list<QColor> backgrounds) {
  double least = 21.0;
  for (const QColor& background : backgrounds) least = std::min(least, ContrastRatio(colour, background));
  return least;
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor FocusMarkColour(const QPalette& palette, std::initializer_list<QColor> backgrounds) {
  const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
  if (LeastContrast(text, backgrounds) >= kLeastContrast) return text;
  const QColor black(Qt::black), white(Qt::white);
  return LeastContrast(black, backgrounds) >= LeastContrast(white, backgrounds) ? black : white;
}

void DrawFocusMark(QPainter& painter, const QRect& rect, const QColor& colour) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  const int w = kFocusMarkWidth;
  // Four solid bars rather than a stroked outline: no pen alignment or
  // blending can thin or soften the ring.
  painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), w), colour);
  painter.fillRect(QRect(rect.left(), rect.bottom() - w + 1, rect.width(), w), colour);
  painter.fillRect(QRect(rect.left(), rect.top(), w, rect.height()), colour);
  painter.fillRect(QRect(rect.right() - w + 1, rect.top(), w, rect.height()), colour);
  painter.restore();
}
