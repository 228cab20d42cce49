#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>

// Helpers of the screenshot galleries: how much of a picture is drawn on, and two pictures side
// by side for a look.

// The share of sampled pixels (every step-th in each direction) that differ from the background.
inline double inkShare(const QImage& image, const QColor& background, int step = 3) {
  qint64 differ = 0;
  qint64 total = 0;
  for (int y = 0; y < image.height(); y += step)
    for (int x = 0; x < image.width(); x += step, ++total)
      if (QColor(image.pixel(x, y)) != background) ++differ;
  return total ? double(differ) / total : 0;
}

inline QImage sideBySide(const QImage& a, const QImage& b, int gap = 8,
                         const QColor& fill = Qt::gray) {
  QImage out(a.width() + b.width() + gap, std::max(a.height(), b.height()), QImage::Format_ARGB32);
  out.fill(fill);
  QPainter p(&out);
  p.drawImage(0, 0, a);
  p.drawImage(a.width() + gap, 0, b);
  return out;
}
