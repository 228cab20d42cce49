/*
 * Measures how well one colour reads on another and finds colours that reach a wanted ratio.
 * luminance feeds contrastRatio, and the pickers below compare its result with their limit. Alpha
 * plays no part in the luminance, so colours count as opaque.
 */
#include "core/design/contrast.h"

#include <algorithm>
#include <cmath>

namespace {
double luminance(const QColor& c) {
  const auto channel = [](double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  const QColor rgb = c.toRgb();
  return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
         0.0722 * channel(rgb.blueF());
}
}  // namespace

// The order of the arguments does not matter; black and white give (1 + 0.05) / (0 + 0.05) = 21.
double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// An empty list gives an invalid QColor.
QColor readableOn(const QList<QColor>& candidates, const QColor& background, double ratio) {
  QColor best;
  double bestRatio = 0;
  for (const QColor& c : candidates) {
    const double r = contrastRatio(c, background);
    if (r >= ratio) return c;
    if (r > bestRatio) {
      bestRatio = r;
      best = c;
    }
  }
  return best;
}

QColor markOn(const QColor& color, const QColor& ground, double ratio) {
  if (contrastRatio(color, ground) >= ratio) return color;
  // At a luminance of about 0.18 black and white contrast equally with the ground; above it the
  // darker direction has more room.
  const bool darker = luminance(ground) > 0.18;
  float h = 0, s = 0, l = 0, a = 0;
  color.toHsl().getHslF(&h, &s, &l, &a);
  // Lightness in small steps keeps the hue and the saturation the eye knows the role by.
  for (int step = 0; step < 100; ++step) {
    l = std::clamp(l + (darker ? -0.01f : 0.01f), 0.0f, 1.0f);
    const QColor next = QColor::fromHslF(h, s, l, a).toRgb();
    // At black or white there is nowhere left to go, so that colour is returned even below the
    // ratio.
    if (contrastRatio(next, ground) >= ratio || l <= 0.0f || l >= 1.0f) return next;
  }
  return QColor::fromHslF(h, s, l, a).toRgb();
}

QColor terracottaMark(const AppPalette& p) {
  // Words in it (the LIVE badge) need 4.5:1, on the card and on the page alike.
  for (const QColor& c : {p.terracotta, p.warning})
    if (contrastRatio(c, p.card) >= 4.5 && contrastRatio(c, p.background) >= 4.5) return c;
  return p.warning;
}
