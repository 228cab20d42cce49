/*
 * Tells the registry how to build the three calls screens. Each entry is a function that makes a
 * new screen when called, so registering creates no widget; the container is passed in at that
 * time.
 */
#include "features/calls/presentation/screens/call_screens.h"

#include "core/navigation/screen_registry.h"
#include "features/calls/presentation/screens/call_detail_screen.h"
#include "features/calls/presentation/screens/call_settings_screen.h"
#include "features/calls/presentation/screens/calls_screen.h"

void registerCallScreens(ScreenRegistry& registry) {
  registry.add(ScreenId::calls, [](ProviderContainer& container, const ScreenArgs&) -> QWidget* {
    return new CallsScreen(container);
  });
  registry.add(ScreenId::callSettings,
               [](ProviderContainer& container, const ScreenArgs&) -> QWidget* {
                 return new CallSettingsScreen(container);
               });
  registry.add(ScreenId::callDetail,
               [](ProviderContainer& container, const ScreenArgs& args) -> QWidget* {
                 // Arguments without an id still give a page, built with an empty id.
                 return new CallDetailScreen(container, args.id.value_or(QString()));
               });
}
