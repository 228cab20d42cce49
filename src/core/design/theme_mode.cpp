/*
 * Converts theme modes to and from their stored names, resolves them to a brightness, and keeps
 * the current mode in a notifier. The stored name is read during construction; later changes reach
 * listeners first and the store second.
 */
#include "core/design/theme_mode.h"

#include "core/di/core_providers.h"

QString themeModeName(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::light:
      return QStringLiteral("light");
    case ThemeMode::dark:
      return QStringLiteral("dark");
    case ThemeMode::system:
      break;
  }
  return QStringLiteral("system");
}

std::optional<ThemeMode> themeModeNamed(const QString& name) {
  // Comparing against themeModeName keeps both directions in agreement. A new mode must join this
  // list to be readable; the match is exact, so "Dark" finds nothing.
  for (ThemeMode m : {ThemeMode::system, ThemeMode::light, ThemeMode::dark})
    if (themeModeName(m) == name) return m;
  return std::nullopt;
}

Brightness brightnessFor(ThemeMode mode, ColorScheme desktop) {
  switch (mode) {
    case ThemeMode::light:
      return Brightness::light;
    case ThemeMode::dark:
      return Brightness::dark;
    case ThemeMode::system:
      break;
  }
  return desktop == ColorScheme::dark ? Brightness::dark : Brightness::light;
}

// The base is initialised before store_, so build reads the store before the pointer is moved
// away. It is static because no controller exists yet at that point.
ThemeModeController::ThemeModeController(std::shared_ptr<PreferenceStore> store)
    : Notifier<ThemeMode>(build(store.get())), store_(std::move(store)) {}

ThemeMode ThemeModeController::build(const PreferenceStore* store) {
  if (!store) return ThemeMode::system;
  const auto stored = store->getString(QString::fromLatin1(kThemeModeKey));
  if (!stored) return ThemeMode::system;
  return themeModeNamed(*stored).value_or(ThemeMode::system);
}

QCoro::Task<> ThemeModeController::set(ThemeMode mode) {
  setState(mode);
  // Keep the store alive across the write even if this controller is disposed meanwhile.
  auto store = store_;
  if (!store) co_return;
  store->setString(QString::fromLatin1(kThemeModeKey), themeModeName(mode));
  co_return;
}

const NotifierProvider<ThemeModeController> themeModeProvider([](Ref& ref) {
  return std::make_shared<ThemeModeController>(ref.tryWatch(sharedPreferencesProvider));
});
