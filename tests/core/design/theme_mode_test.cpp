/*
 * Runs the theme mode notifier in provider containers over an in-memory preference store, so that
 * loading, publishing and storing are checked together. The stored-name cases fill the store
 * before the container first reads the provider, because the starting state is taken from what the
 * store holds. The later tests call set with and without a store, then check on plain values how a
 * mode and the desktop's scheme give a brightness.
 */
#include "core/design/theme_mode.h"

#include <gtest/gtest.h>

#include "core/di/core_providers.h"
#include "run_until.h"

namespace {

struct StoredCase {
  const char* label;
  // Empty means the key is never written, which is a different case from a written name that
  // matches no mode.
  std::optional<QVariant> stored;
  ThemeMode expected;
};

class ThemeModeStored : public ::testing::TestWithParam<StoredCase> {};

TEST_P(ThemeModeStored, StartsFromTheStoredName) {
  auto store = std::make_shared<MemoryPreferenceStore>();
  if (GetParam().stored) store->setValue("brivo.themeMode", *GetParam().stored);
  ProviderContainer c({bind(sharedPreferencesProvider, store)});
  EXPECT_EQ(c.readState(themeModeProvider), GetParam().expected);
}

// Names match exactly, case included: "Dark" falls back to system just as "sepia" and a missing
// key do.
INSTANTIATE_TEST_SUITE_P(
    Names, ThemeModeStored,
    ::testing::Values(StoredCase{"dark", QVariant("dark"), ThemeMode::dark},
                      StoredCase{"light", QVariant("light"), ThemeMode::light},
                      StoredCase{"system", QVariant("system"), ThemeMode::system},
                      StoredCase{"unknown", QVariant("sepia"), ThemeMode::system},
                      StoredCase{"wrongCase", QVariant("Dark"), ThemeMode::system},
                      StoredCase{"nothing", std::nullopt, ThemeMode::system}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ThemeMode, NoStoreGivesSystemAndSetStillChangesTheState) {
  // The provider is bound here, but to a null store, so set has nowhere to write and must still
  // publish.
  ProviderContainer c({bind(sharedPreferencesProvider, std::shared_ptr<PreferenceStore>())});
  auto controller = c.read(themeModeProvider);
  EXPECT_EQ(controller->state(), ThemeMode::system);
  await(controller->set(ThemeMode::dark));
  EXPECT_EQ(controller->state(), ThemeMode::dark);
}

TEST(ThemeMode, SetPublishesAtOnceAndStoresTheName) {
  auto store = std::make_shared<MemoryPreferenceStore>();
  ProviderContainer c({bind(sharedPreferencesProvider, store)});
  std::vector<ThemeMode> seen;
  auto sub = c.listen(themeModeProvider, [&](const ThemeMode& m) { seen.push_back(m); });
  await(c.read(themeModeProvider)->set(ThemeMode::light));
  // One entry proves two things: listening does not report the starting system state, and storing
  // the name does not publish a second time.
  EXPECT_EQ(seen, std::vector<ThemeMode>{ThemeMode::light});
  EXPECT_EQ(store->getString("brivo.themeMode"), QString("light"));

  // A fresh container over the same store starts where the user left it.
  ProviderContainer again({bind(sharedPreferencesProvider, store)});
  EXPECT_EQ(again.readState(themeModeProvider), ThemeMode::light);
}

TEST(ThemeMode, SystemFollowsTheDesktopAndDefaultsToLight) {
  EXPECT_EQ(brightnessFor(ThemeMode::system, ColorScheme::dark), Brightness::dark);
  EXPECT_EQ(brightnessFor(ThemeMode::system, ColorScheme::light), Brightness::light);
  EXPECT_EQ(brightnessFor(ThemeMode::system, ColorScheme::noPreference), Brightness::light);
  // An explicit mode wins over the opposite desktop scheme.
  EXPECT_EQ(brightnessFor(ThemeMode::light, ColorScheme::dark), Brightness::light);
  EXPECT_EQ(brightnessFor(ThemeMode::dark, ColorScheme::light), Brightness::dark);
}

}  // namespace
