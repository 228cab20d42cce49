#pragma once

#include <QEvent>
#include <QPalette>
#include <memory>
#include <optional>

#include "core/design/app_palette.h"
#include "core/design/text_style.h"

class QWidget;

enum class Brightness { light, dark };

// The default text styles of the theme, in DM Sans.
struct TextTheme {
  TextStyle displayLarge, displayMedium, displaySmall;
  TextStyle headlineLarge, headlineMedium, headlineSmall;
  TextStyle titleLarge, titleMedium, titleSmall;
  TextStyle bodyLarge, bodyMedium, bodySmall;
  TextStyle labelLarge, labelMedium, labelSmall;
};

// Component measures the theme fixes for every screen.
namespace ThemeMetrics {
inline constexpr qreal cardRadius = 28;
inline constexpr qreal sheetRadius = 28;
inline constexpr qreal dialogRadius = 28;
inline constexpr qreal fieldRadius = 28;
inline constexpr qreal listTileRadius = 16;
inline constexpr qreal drawerWidth = 320;
inline constexpr qreal buttonMinWidth = 64;
inline constexpr qreal buttonMinHeight = 48;
inline constexpr qreal buttonPadding = 22;
inline constexpr qreal buttonLabelSize = 15;
inline constexpr qreal focusedBorderWidth = 1.4;
inline constexpr qreal fieldPaddingH = 20;
inline constexpr qreal fieldPaddingV = 14;
inline constexpr qreal dialogTitleSize = 18;
inline constexpr qreal appBarTitleSize = 15;
inline constexpr qreal chipLabelSize = 13;
inline constexpr qreal disabledFillOpacity = 0.45;
inline constexpr qreal selectionOpacity = 0.6;
}  // namespace ThemeMetrics

// A complete theme: the palette mapped onto Qt's palette and our widgets' own painting.
class AppTheme {
 public:
  Brightness brightness = Brightness::light;
  // The theme's only extension; a theme without one still yields the built-in palette of its
  // brightness through AppPalette::of.
  std::optional<AppPalette> palette;
  TextTheme text;

  static AppTheme light();
  static AppTheme dark();
  static AppTheme fromPalette(const AppPalette& palette, Brightness brightness);

  // The theme attached to the widget or its nearest ancestor, or null.
  static const AppTheme* of(const QWidget* context);

  // Qt's colour roles for standard widgets (fields, scroll bars, tool tips, selection).
  QPalette qtPalette() const;
  // The application font: DM Sans at the medium body size.
  QFont font() const;

  // Attaches the theme to root: its palette and font, and a repaint of everything below.
  void applyTo(QWidget* root) const;
  static void detach(QWidget* root);
};

// Sent to every widget under a root whose theme changed.
QEvent::Type themeChangeEventType();

// The palette's brightness as a theme brightness.
Brightness brightnessOf(const AppPalette& palette);
