#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <optional>

#include "core/design/app_theme.h"
#include "core/di/provider_container.h"
#include "core/platform/system_appearance.h"
#include "core/utils/preference_store.h"

// The user's choice of look: follow the desktop, or always light or dark.
enum class ThemeMode { system, light, dark };

QString themeModeName(ThemeMode mode);
std::optional<ThemeMode> themeModeNamed(const QString& name);

// The brightness a mode gives on a desktop with the given preference (none counts as light).
Brightness brightnessFor(ThemeMode mode, ColorScheme desktop);

inline constexpr auto kThemeModeKey = "brivo.themeMode";

// Holds the theme mode: read once from the preference store, changed by the drawer's toggle.
class ThemeModeController : public Notifier<ThemeMode> {
 public:
  // A null store means there is none: reads give nothing and writes are skipped.
  explicit ThemeModeController(std::shared_ptr<PreferenceStore> store);

  // The stored mode, or system when nothing valid is stored.
  static ThemeMode build(const PreferenceStore* store);
  // Makes mode the state at once, then stores it. A failed write fails the task; the state
  // stays changed.
  QCoro::Task<> set(ThemeMode mode);

 private:
  std::shared_ptr<PreferenceStore> store_;
};

extern const NotifierProvider<ThemeModeController> themeModeProvider;
