#pragma once

#include <QHash>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <algorithm>

#include "core/design/contrast.h"
#include "core/design/styled_text.h"

// The texts of a shown window that do not read in a picture of it (the window's own grab): for
// each visible StyledText, the ground is the colour most of its box shows and the ink the pixel
// that stands out most from it; a text whose ink is under minRatio from its ground is named with
// the ratio it reached. Measured on the picture, so a colour set once and never following the
// theme shows up as surely as a wrong role does.
inline QStringList unreadableTexts(const QWidget& window, const QImage& shot,
                                   double minRatio = 3.0) {
  QStringList faint;
  const qreal scale = shot.devicePixelRatio();
  for (const StyledText* text : window.findChildren<StyledText*>()) {
    if (text->text().trimmed().isEmpty() || !text->isVisibleTo(&window)) continue;
    // What of the text's box shows: clipped by every widget above it (a scroll's viewport).
    QRect box(text->mapTo(&window, QPoint(0, 0)), text->size());
    for (const QWidget* up = text->parentWidget(); up && up != &window; up = up->parentWidget())
      box &= QRect(up->mapTo(&window, QPoint(0, 0)), up->size());
    box &= window.rect();
    if (box.width() < 4 || box.height() < 4) continue;
    const QRect pixels = QRect(box.topLeft() * scale, box.size() * scale) & shot.rect();
    QHash<QRgb, int> counts;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
      for (int x = pixels.left(); x <= pixels.right(); ++x) ++counts[shot.pixel(x, y)];
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
      if (it.value() > most) {
        most = it.value();
        ground = it.key();
      }
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
      best = std::max(best, contrastRatio(QColor(it.key()), QColor(ground)));
    if (best < minRatio)
      faint << QStringLiteral("\"%1\" at %2:1").arg(text->text()).arg(best, 0, 'f', 2);
  }
  return faint;
}
