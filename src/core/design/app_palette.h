#pragma once

#include <QColor>
#include <QList>

#include "core/design/shadows.h"

class QWidget;

// A value a theme carries beside its standard colours.
class ThemeExtension {
 public:
  virtual ~ThemeExtension() = default;
  bool operator==(const ThemeExtension&) const { return true; }
};

// The colours every screen paints with: two built-in instances (dark and light); nothing else
// makes one except interpolation between them.
class AppPalette final : public ThemeExtension {
 public:
  QColor background;
  QColor ink;
  QColor card;
  QColor primary;
  QColor onPrimary;
  QColor secondary;
  QColor onSecondary;
  QColor cardHigh;
  QColor muted;
  QColor accent;
  QColor danger;
  QColor success;
  QColor hairline;
  QColor inputBorder;
  QColor glass;
  QColor focusBorder;
  QColor userBubble;
  QColor logoTile;
  QColor terracotta;
  QColor blue;
  QColor green;
  QColor lilac;
  QColor coral;
  QColor violet;
  QColor successStrong;
  QColor warning;
  QList<BoxShadow> shadowSmall;
  QList<BoxShadow> shadowLarge;
  QList<BoxShadow> glow;

  static const AppPalette& dark();
  static const AppPalette& light();

  // The palette of the nearest theme above the widget; with none, the built-in palette whose
  // brightness matches the widget's colours.
  static AppPalette of(const QWidget* context);

  // Every colour and shadow list interpolated towards other at t; unchanged when other is not a
  // palette.
  AppPalette lerp(const ThemeExtension* other, qreal t) const;

  bool operator==(const AppPalette&) const = default;

  // The colours in their declared order, for code that treats them alike.
  QList<QColor> colors() const;
};

// The palette's two text colours as functions of the palette, for the views that take their colour
// that way (`StyledText`, `IconView`): `new StyledText(text, style, muted)`.
inline QColor ink(const AppPalette& p) { return p.ink; }
inline QColor muted(const AppPalette& p) { return p.muted; }

// The palette of the nearest theme above the widget (the same as AppPalette::of).
inline AppPalette palette(const QWidget* context) { return AppPalette::of(context); }

// A colour with its opacity multiplied by a factor.
namespace ColorFade {
QColor fade(const QColor& color, qreal factor);
}
