// Where the window opens against the part of the screen it may take: as
// stored where that fits, else moved and shrunk into it.

#include <gtest/gtest.h>

#include <ostream>

#include "platform/qt/ScreenFit.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QRect& r, std::ostream* os) {
  *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
QT_END_NAMESPACE

namespace {

const QRect kStored(383, 223, 436, 541);

struct Case {
  const char* what;
  QRect available;
  QRect expected;
};

TEST(WindowFitsTheScreen, KeepsWhatFitsAndMovesAndShrinksWhatDoesNot) {
  const Case cases[] = {
      {"1280 x 1024 at 96 ppi: as stored", QRect(0, 0, 1280, 1024), kStored},
      {"exactly the window's own area", kStored, kStored},
      {"scaled by 2: moved left, shrunk to the height", QRect(0, 0, 640, 512), QRect(204, 0, 436, 512)},
      {"a panel on top, another on the left", QRect(60, 300, 1220, 724), QRect(383, 300, 436, 541)},
      {"narrower and lower than the window", QRect(0, 0, 400, 300), QRect(0, 0, 400, 300)},
      {"a second screen to the right", QRect(1280, 0, 1024, 768), QRect(1280, 223, 436, 541)},
      {"a screen above and to the left", QRect(-800, -600, 800, 600), QRect(-436, -541, 436, 541)},
      {"no screen known: as stored", QRect(), kStored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QRect placed = FitOnScreen(kStored, c.available);
    EXPECT_EQ(placed, c.expected);
    if (!c.available.isEmpty()) {
      EXPECT_TRUE(c.available.contains(placed));
    }
  }
}

}  // namespace
