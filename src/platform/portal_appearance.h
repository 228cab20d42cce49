#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QVariant>

#include "core/platform/system_appearance.h"
#include "platform/session_bus.h"

// Reads the freedesktop settings portal over the session bus and follows its changes. Without
// a bus or a portal it reports no preference and animations on.
class PortalAppearance final : public SystemAppearance {
  Q_OBJECT
 public:
  explicit PortalAppearance(std::optional<QDBusConnection> bus = sessionBusIfAny());

  ColorScheme colorScheme() const override { return scheme_; }
  bool animationsEnabled() const override { return animations_; }

 private slots:
  void onSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

 private:
  ColorScheme scheme_ = ColorScheme::noPreference;
  bool animations_ = true;
};

// The portal's "color-scheme" value (a uint, possibly wrapped in variants): 1 dark, 2 light.
ColorScheme colorSchemeFromPortal(const QVariant& value);
// A boolean portal value, possibly wrapped in variants; fallback when it is not one.
bool boolFromPortal(const QVariant& value, bool fallback);
