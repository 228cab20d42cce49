/*
 * Checks computeWindowRect from a table: the default origin and size are scaled by dpi / 96, moved
 * by the work area's corner and cut at its far edges. Without a work area only the scaling
 * applies.
 */
#include "portable/window_geometry.h"

#include <gtest/gtest.h>

#include <ostream>

// Lets a failed comparison print a rectangle as 10,10 480x900 instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const WindowRect& r) {
  return out << r.x << "," << r.y << " " << r.width << "x" << r.height;
}

TEST(WindowGeometry, ScalesForTheMonitorAndCutsAtTheWorkArea) {
  struct Case {
    const char* name;
    unsigned dpi;
    std::optional<WorkArea> workArea;
    WindowRect expected;
  };
  // A WorkArea holds its left, top, right and bottom edges, not a size: the monitor left of the
  // primary ends at x = 0, and a window from -1270 to -790 fits inside it.
  const Case cases[] = {
      {"96 DPI", 96, WorkArea{0, 0, 1920, 1040}, {10, 10, 480, 900}},
      {"144 DPI, room for all of it", 144, WorkArea{0, 0, 2560, 1400}, {15, 15, 720, 1350}},
      // 15 + 1350 = 1365 would pass the bottom edge: the window ends exactly on it.
      {"144 DPI on a short work area", 144, WorkArea{0, 0, 1920, 1040}, {15, 15, 720, 1025}},
      {"taskbar at the top", 96, WorkArea{0, 48, 1920, 1080}, {10, 58, 480, 900}},
      {"taskbar on the left", 96, WorkArea{64, 0, 1920, 1080}, {74, 10, 480, 900}},
      // 10 x 1.25 = 12.5 and 900 x 1.25 = 1125: each product truncated on its own.
      {"120 DPI truncates", 120, WorkArea{0, 0, 2560, 1600}, {12, 12, 600, 1125}},
      {"narrow work area cuts the width", 96, WorkArea{0, 0, 400, 1080}, {10, 10, 390, 900}},
      {"monitor left of the primary", 96, WorkArea{-1280, 0, 0, 984}, {-1270, 10, 480, 900}},
      {"no work area", 144, std::nullopt, {15, 15, 720, 1350}},
      {"origin past the edge leaves no size", 96, WorkArea{0, 0, 8, 8}, {10, 10, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(computeWindowRect(kWindowOrigin, kWindowSize, c.dpi, c.workArea), c.expected);
  }
}
