/*
 * Ties five screen ids to functions that create their pages, so the registry can open a page
 * without including its class.
 */
#include "features/settings/presentation/screens/settings_screens.h"

#include "core/navigation/screen_registry.h"
#include "features/settings/presentation/screens/memory_screen.h"
#include "features/settings/presentation/screens/passwords_screen.h"
#include "features/settings/presentation/screens/routines_screen.h"
#include "features/settings/presentation/screens/rules_screen.h"

namespace {

// The lambda captures nothing and ignores the screen arguments. The page comes back without a
// parent, so the caller has to give it one or delete it.
template <class S>
ScreenBuilder builder() {
  return
      [](ProviderContainer& container, const ScreenArgs&) -> QWidget* { return new S(container); };
}

}  // namespace

void registerSettingsScreens(ScreenRegistry& registry) {
  registry.add(ScreenId::memory, builder<MemoryScreen>());
  registry.add(ScreenId::routines, builder<RoutinesScreen>());
  registry.add(ScreenId::rules, builder<RulesScreen>());
  registry.add(ScreenId::passwords, builder<PasswordsScreen>());
  registry.add(ScreenId::savedSessions, builder<SavedSessionsScreen>());
}
