/*
 * Ties three screen ids to functions that build their screens, so the registry can create one from
 * a container and the route's arguments.
 */
#include "features/connections/presentation/screens/connections_screens.h"

#include "core/navigation/screen_registry.h"
#include "features/connections/presentation/screens/connection_detail_screen.h"
#include "features/connections/presentation/screens/connection_form_screen.h"
#include "features/connections/presentation/screens/connections_screen.h"

void registerConnectionsScreens(ScreenRegistry& registry) {
  registry.add(ScreenId::connections, [](ProviderContainer& container, const ScreenArgs&) {
    return new ConnectionsScreen(container);
  });
  registry.add(ScreenId::connectionForm,
               [](ProviderContainer& container, const ScreenArgs& args) -> QWidget* {
                 // The id stays optional here: without one the form adds a new entry.
                 return new ConnectionFormScreen(container, args.id);
               });
  registry.add(ScreenId::connectionDetail,
               [](ProviderContainer& container, const ScreenArgs& args) -> QWidget* {
                 // The detail screen takes a plain string, so a missing id arrives as an empty
                 // one.
                 return new ConnectionDetailScreen(container, args.id.value_or(QString()));
               });
}
