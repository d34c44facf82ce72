// The focus marks of the editor and the buttons as they are drawn in the
// window: while a control has the keyboard focus a ring goes round it that
// stands out at least 3:1 (the contrast ratio of the web content
// accessibility guidelines) both from what was drawn there without the focus
// and from the colours beside it, in a light and a dark palette.

#include <QApplication>
#include <QImage>
#include <QStyle>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/Unit1.h"
#include "tests/app/WindowTestApp.h"

namespace {

const QRect kOuter(383, 223, 436, 541);

double Channel(int value) {
  const double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(QRgb rgb) {
  return 0.2126 * Channel(qRed(rgb)) + 0.7152 * Channel(qGreen(rgb)) + 0.0722 * Channel(qBlue(rgb));
}

double Contrast(QRgb a, QRgb b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string Hex(QRgb rgb) { return QColor(rgb).name().toStdString(); }

// A dark palette as a desktop's dark theme gives one: the shades of the 3-D
// edges follow from the button colour.
QPalette DarkPalette() {
  const QColor window(53, 53, 53), base(35, 35, 35), text(Qt::white);
  QPalette dark(window, window);
  for (const auto& [role, colour] : {std::pair{QPalette::WindowText, text}, {QPalette::Base, base},
                                     {QPalette::AlternateBase, window}, {QPalette::Text, text},
                                     {QPalette::ButtonText, text}, {QPalette::Highlight, QColor(42, 130, 218)},
                                     {QPalette::HighlightedText, QColor(Qt::black)},
                                     {QPalette::ToolTipBase, window}, {QPalette::ToolTipText, text}}) {
    dark.setColor(role, colour);
  }
  return dark;
}

struct Scheme {
  const char* name;
  QPalette (*palette)();
};

void PrintTo(const Scheme& scheme, std::ostream* os) { *os << scheme.name; }

// One line scanned from a control's outer edge inwards: where the ring
// crosses it, and how far it stands out.
struct Crossing {
  int width = 0;               // pixels of the ring on this line
  double fromBefore = 21;      // least contrast to the same pixels without the focus
  double fromBeside = 21;      // least contrast to the pixels just outside and inside the ring
  std::string colours;
};

class FocusMarks : public testing::TestWithParam<Scheme> {
protected:
  void SetUp() override {
    TestApplication();
    QApplication::setPalette(GetParam().palette());
    form_ = std::make_unique<TForm1>();
    ASSERT_TRUE(ShowFramed(*form_, kOuter));
  }
  void TearDown() override {
    form_.reset();
    QApplication::setPalette(QApplication::style()->standardPalette());
  }

  // The whole client area as drawn, with `control` focused or not.
  QImage Drawn(QWidget* control, bool focus) {
    QWidget* other = control == form_->Memo1 ? static_cast<QWidget*>(form_->Button2) : form_->Memo1;
    (focus ? control : other)->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(QTest::qWaitFor([&] { return control->hasFocus() == focus; }, 3000));
    QTest::qWait(50);
    return form_->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }

  // Scans from `from` inwards by `step` for `depth` pixels and takes the
  // widest run of pixels that stand out from the unfocused drawing (the
  // style may add a thin mark of its own beside ours).
  static Crossing Cross(const QImage& focused, const QImage& plain, QPoint from, QPoint step, int depth) {
    auto inside = [&](QPoint p) { return focused.rect().contains(p); };
    auto marked = [&](QPoint p) { return inside(p) && Contrast(focused.pixel(p), plain.pixel(p)) >= 3.0; };
    QPoint first, end;
    int widest = 0;
    for (int i = 0; i < depth;) {
      const QPoint start = from + step * i;
      int width = 0;
      while (i + width < depth && marked(start + step * width)) ++width;
      if (width > widest) {
        widest = width;
        first = start;
        end = start + step * width;
      }
      i += std::max(width, 1);
    }
    Crossing c;
    if (widest == 0) return c;
    c.width = widest;
    std::ostringstream colours;
    colours << "ring " << Hex(focused.pixel(first)) << " over " << Hex(plain.pixel(first));
    for (QPoint p = first; p != end; p += step)
      c.fromBefore = std::min(c.fromBefore, Contrast(focused.pixel(p), plain.pixel(p)));
    for (const QPoint beside : {first - step, end}) {
      if (!inside(beside)) continue;
      colours << ", beside " << Hex(focused.pixel(beside));
      for (QPoint p = first; p != end; p += step)
        c.fromBeside = std::min(c.fromBeside, Contrast(focused.pixel(p), focused.pixel(beside)));
    }
    c.colours = colours.str();
    return c;
  }

  // The ring must cross lines at a quarter, half and three quarters of each
  // side, from just outside the control to `depth` pixels into it.
  void ExpectRing(QWidget* control, int depth) {
    const QImage plain = Drawn(control, false);
    const QImage focused = Drawn(control, true);
    const QRect r = control->geometry();
    struct Side {
      const char* name;
      QPoint from, step, along;
    };
    const Side sides[] = {
        {"left", QPoint(r.left() - 1, r.top()), QPoint(1, 0), QPoint(0, r.height())},
        {"right", QPoint(r.right() + 1, r.top()), QPoint(-1, 0), QPoint(0, r.height())},
        {"top", QPoint(r.left(), r.top() - 1), QPoint(0, 1), QPoint(r.width(), 0)},
        {"bottom", QPoint(r.left(), r.bottom() + 1), QPoint(0, -1), QPoint(r.width(), 0)},
    };
    for (const Side& side : sides) {
      for (const int quarter : {1, 2, 3}) {
        const QPoint from = side.from + side.along * quarter / 4;
        const Crossing c = Cross(focused, plain, from, side.step, depth + 1);
        SCOPED_TRACE(control->objectName().toStdString() + " " + side.name + " at " + std::to_string(quarter) +
                     "/4: " + c.colours);
        EXPECT_GE(c.width, 2) << "no ring standing out 3:1 from the unfocused control";
        EXPECT_GE(c.fromBefore, 3.0);
        EXPECT_GE(c.fromBeside, 3.0);
      }
    }
  }

  std::unique_ptr<TForm1> form_;
};

TEST_P(FocusMarks, TheEditorsFrameShowsTheFocus) { ExpectRing(form_->Memo1, 4); }

TEST_P(FocusMarks, EachButtonIsRingedWhileFocused) {
  ExpectRing(form_->Button1, 6);
  ExpectRing(form_->Button2, 6);
}

INSTANTIATE_TEST_SUITE_P(Palettes, FocusMarks,
                         testing::Values(Scheme{"Light", [] { return QApplication::style()->standardPalette(); }},
                                         Scheme{"Dark", DarkPalette}),
                         [](const testing::TestParamInfo<Scheme>& p) { return std::string(p.param.name); });

}  // namespace
