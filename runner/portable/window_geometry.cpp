#include "portable/window_geometry.h"

#include <algorithm>
#include <cstdint>

namespace {

// In integers, so a scale such as 120 / 96 truncates exactly where the true product lies.
int scaled(int value, unsigned dpi) {
  return static_cast<int>(static_cast<std::int64_t>(value) * dpi / kBaseDpi);
}

}  // namespace

WindowRect computeWindowRect(WindowPoint origin, WindowSize size, unsigned dpi,
                             std::optional<WorkArea> workArea) {
  WindowRect rect{scaled(origin.x, dpi), scaled(origin.y, dpi), scaled(size.width, dpi),
                  scaled(size.height, dpi)};
  if (!workArea) return rect;
  rect.x += workArea->left;
  rect.y += workArea->top;
  // An origin beyond the edge leaves nothing to show rather than a negative size.
  if (rect.x + rect.width > workArea->right) rect.width = std::max(0, workArea->right - rect.x);
  if (rect.y + rect.height > workArea->bottom) rect.height = std::max(0, workArea->bottom - rect.y);
  return rect;
}
