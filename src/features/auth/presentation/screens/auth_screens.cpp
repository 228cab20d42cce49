/*
 * Maps the login and waitlist ids to factories that build a new screen from the container on each
 * call, ignoring the route arguments and passing no parent.
 */
#include "features/auth/presentation/screens/auth_screens.h"

#include "core/navigation/screen_registry.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/auth/presentation/screens/waitlist_screen.h"

void registerAuthScreens(ScreenRegistry& registry) {
  registry.add(ScreenId::login, [](ProviderContainer& container, const ScreenArgs&) -> QWidget* {
    return new LoginScreen(container);
  });
  registry.add(ScreenId::waitlist, [](ProviderContainer& container, const ScreenArgs&) -> QWidget* {
    return new WaitlistScreen(container);
  });
}
