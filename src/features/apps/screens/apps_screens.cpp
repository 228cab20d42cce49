#include "features/apps/screens/apps_screens.h"

#include "core/navigation/screen_registry.h"
#include "features/apps/screens/app_detail_screen.h"
#include "features/apps/screens/apps_screen.h"
#include "features/apps/screens/wallet_screen.h"

void registerAppsScreens(ScreenRegistry& registry) {
  registry.add(ScreenId::apps, [](ProviderContainer& container, const ScreenArgs&) -> QWidget* {
    return new AppsScreen(container);
  });
  registry.add(ScreenId::appDetail,
               [](ProviderContainer& container, const ScreenArgs& args) -> QWidget* {
                 return new AppDetailScreen(container, args.id.value_or(QString()));
               });
  registry.add(ScreenId::wallet, [](ProviderContainer& container, const ScreenArgs&) -> QWidget* {
    return new WalletScreen(container);
  });
}
