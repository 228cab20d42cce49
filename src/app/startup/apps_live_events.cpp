#include "app/startup/apps_live_events.h"

#include "core/di/provider_container.h"
#include "core/errors/detach.h"
#include "core/utils/json.h"
#include "features/apps/presentation/providers/accounts_providers.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/events/presentation/live_events.h"

namespace {

std::optional<AppUpdated> readApp(const AppEvent& event) {
  ConnectedApp app = ConnectedApp::fromJson(event.data);
  // The slug is the app's key: without one the record would stand beside every other.
  if (app.slug.isEmpty()) return std::nullopt;
  return AppUpdated{std::move(app)};
}

std::optional<AccountsUpdated> readAccounts(const AppEvent& event) {
  // Anything but a list would read as no accounts at all and take every account away.
  const auto items = event.data.find("items");
  if (items == event.data.end() || !items->is_array()) return std::nullopt;
  AccountsUpdated updated;
  for (const Json& item : itemsOf(event.data)) updated.accounts.append(Account::fromJson(item));
  return updated;
}

}  // namespace

const LiveEvent<AppUpdated> appUpdatedEvent{"app.updated", &readApp, "app.updated without a slug"};
const LiveEvent<AccountsUpdated> accountsUpdatedEvent{"accounts.updated", &readAccounts,
                                                      "accounts.updated without an items list"};

void registerAppsEvents(LiveEvents& events) {
  events.on(appUpdatedEvent, [](ProviderContainer& c, const AppUpdated& e) {
    if (auto* apps = c.existing(appsProvider)) apps->upsert(e.app);
  });
  events.on(accountsUpdatedEvent, [](ProviderContainer& c, const AccountsUpdated& e) {
    if (auto* accounts = c.existing(accountsProvider)) accounts->replaceAll(e.accounts);
  });
  // A stream that only resumed missed nothing of these: the events since its last one follow.
  events.onResync([](ProviderContainer& c, const StreamResync& flags) {
    if (!flags.resync) return;
    if (auto* apps = c.existing(appsProvider)) detach(apps->refresh(), "apps refresh");
    if (auto* accounts = c.existing(accountsProvider))
      detach(accounts->refresh(), "linked accounts refresh");
  });
}
