#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QVariant>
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

// Reads the freedesktop settings portal over the session bus and follows its changes. Without
// a bus or a portal it reports no preference and animations on.
class PortalAppearance final : public SystemAppearance {
  Q_OBJECT
 public:
  explicit PortalAppearance(QDBusConnection bus = QDBusConnection::sessionBus());

  ColorScheme colorScheme() const override { return scheme_; }
  bool animationsEnabled() const override { return animations_; }

 private slots:
  void onSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

 private:
  ColorScheme scheme_ = ColorScheme::noPreference;
  bool animations_ = true;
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

// The portal's "color-scheme" value (a uint, possibly wrapped in variants): 1 dark, 2 light.
ColorScheme colorSchemeFromPortal(const QVariant& value);
// A boolean portal value, possibly wrapped in variants; fallback when it is not one.
bool boolFromPortal(const QVariant& value, bool fallback);

inline const Provider<SystemAppearance> systemAppearanceProvider(
    [](Ref&) -> std::shared_ptr<SystemAppearance> { return std::make_shared<PortalAppearance>(); });
