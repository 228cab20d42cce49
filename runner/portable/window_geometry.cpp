#include "portable/window_geometry.h"

#include <algorithm>

QRect initialWindowGeometry(const QRect& available) {
  if (!available.isValid()) return QRect(kWindowOrigin, kWindowSize);
  const int width = std::min(kWindowSize.width(), available.width());
  const int height = std::min(kWindowSize.height(), available.height());
  const int x = std::clamp(available.left() + kWindowOrigin.x(), available.left(),
                           available.right() + 1 - width);
  const int y = std::clamp(available.top() + kWindowOrigin.y(), available.top(),
                           available.bottom() + 1 - height);
  return QRect(x, y, width, height);
}
