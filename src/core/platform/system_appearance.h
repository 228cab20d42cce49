#pragma once

#include <QObject>
#include <memory>

#include "core/di/provider.h"

// The desktop's colour preference, as the freedesktop settings portal states it.
enum class ColorScheme { noPreference, dark, light };

// What the desktop tells us about how to draw: its light or dark preference, whether
// animations are wanted, and whether someone navigates with assistive technology.
class SystemAppearance : public QObject {
  Q_OBJECT
 public:
  virtual ColorScheme colorScheme() const = 0;
  virtual bool animationsEnabled() const { return true; }
  // True while a screen reader or other assistive client is attached.
  virtual bool accessibleNavigation() const;

 signals:
  void changed();
};

// A fixed answer: for tests and for windows outside any provider scope.
class FixedAppearance final : public SystemAppearance {
  Q_OBJECT
 public:
  explicit FixedAppearance(ColorScheme scheme = ColorScheme::noPreference, bool animations = true,
                           bool accessibleNavigation = false)
      : scheme_(scheme), animations_(animations), accessible_(accessibleNavigation) {}

  ColorScheme colorScheme() const override { return scheme_; }
  bool animationsEnabled() const override { return animations_; }
  bool accessibleNavigation() const override { return accessible_; }

  void set(ColorScheme scheme, bool animations, bool accessibleNavigation);

 private:
  ColorScheme scheme_;
  bool animations_;
  bool accessible_;
};

// The desktop's appearance. Start-up binds the settings portal; the default has no preference.
extern const Provider<SystemAppearance> systemAppearanceProvider;
