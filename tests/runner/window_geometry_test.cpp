#include <gtest/gtest.h>

#include "portable/window_geometry.h"

TEST(WindowGeometry, OpensAtItsPlaceInsideTheAvailableArea) {
  struct Case {
    QRect available;
    QRect expected;
  };
  const Case cases[] = {
      {QRect(0, 0, 1920, 1040), QRect(10, 10, 480, 900)},
      // A taskbar on the left or top moves the origin with the area.
      {QRect(60, 30, 1860, 1050), QRect(70, 40, 480, 900)},
      // A short screen shrinks the window to fit.
      {QRect(0, 0, 1366, 728), QRect(10, 0, 480, 728)},
      {QRect(0, 0, 400, 600), QRect(0, 0, 400, 600)},
      // A second monitor to the left has negative coordinates.
      {QRect(-1280, 0, 1280, 984), QRect(-1270, 10, 480, 900)},
      {QRect(), QRect(10, 10, 480, 900)},
  };
  for (const auto& c : cases) EXPECT_EQ(initialWindowGeometry(c.available), c.expected);
}
