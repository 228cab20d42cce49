#pragma once

#include <optional>

struct WindowPoint {
  int x = 0;
  int y = 0;
};

struct WindowSize {
  int width = 0;
  int height = 0;
};

// A monitor's work area (the screen less its task bars); right and bottom are exclusive.
struct WorkArea {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

struct WindowRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const WindowRect&) const = default;
};

// The main window's place and size in logical units (1/96 inch), from the work area's corner.
inline constexpr WindowPoint kWindowOrigin{10, 10};
inline constexpr WindowSize kWindowSize{480, 900};
inline constexpr unsigned kBaseDpi = 96;

// Where a window of `size` at `origin` (logical units) opens on a monitor of `dpi`: every value
// scaled by dpi / 96 and truncated, then placed relative to the work area's corner. A window
// that would reach past the work area's right or bottom edge is cut there, never moved. Without
// a work area the scaled values are screen coordinates.
WindowRect computeWindowRect(WindowPoint origin, WindowSize size, unsigned dpi,
                             std::optional<WorkArea> workArea);
