#include "features/apps/domain/apps_events.h"

#include "core/utils/json.h"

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
