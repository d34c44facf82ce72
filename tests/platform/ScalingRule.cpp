#include <gtest/gtest.h>

#include "platform/qt/Scaling.h"

namespace {

TEST(ScaledFontHeight, FollowsTheScreenResolution) {
  struct Row {
    int screen;
    int expected;
  };
  for (const Row row : {Row{96, -11}, Row{120, -14}, Row{144, -17}, Row{192, -22}, Row{72, -8}})
    EXPECT_EQ(ScaledFontHeight(-11, 96, row.screen), row.expected) << row.screen << " ppi";
}

TEST(ScaledControlBounds, ScalesEachEdgeByTheMeasuredHeight) {
  struct Row {
    QRect bounds;
    int measured;
    QRect expected;
  };
  const Row rows[] = {
      {QRect(0, 32, 425, 473), 13, QRect(0, 32, 425, 473)},  // same height: untouched
      {QRect(0, 32, 425, 473), 16, QRect(0, 39, 523, 583)},  // 120 ppi face
      {QRect(8, 0, 97, 25), 16, QRect(10, 0, 119, 31)},
      {QRect(120, 0, 97, 25), 16, QRect(148, 0, 119, 31)},
      {QRect(120, 0, 97, 25), 14, QRect(129, 0, 105, 27)},
      {QRect(8, 0, 97, 25), 11, QRect(7, 0, 82, 21)},
  };
  for (const Row& row : rows)
    EXPECT_EQ(ScaledControlBounds(row.bounds, row.measured, 13), row.expected)
        << "measured " << row.measured;
}

} // namespace
