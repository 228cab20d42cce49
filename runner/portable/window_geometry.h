#pragma once

#include <QRect>

// The window opens at (10, 10) with 480 x 900 logical pixels, moved and shrunk as needed to stay
// inside the screen's available area.
inline constexpr QPoint kWindowOrigin{10, 10};
inline constexpr QSize kWindowSize{480, 900};

QRect initialWindowGeometry(const QRect& available);
