/*
 * Connects the live event stream to the apps and linked accounts lists. A normal event carries its
 * data and is applied directly; an oversized one or a resync starts a reload instead. Every
 * handler looks the notifier up with existing, so an event does not create a list that nobody has
 * read.
 */
#include "features/apps/presentation/providers/apps_live_events.h"

#include "core/di/provider_container.h"
#include "core/errors/detach.h"
#include "features/apps/domain/apps_events.h"
#include "features/apps/presentation/providers/accounts_providers.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/events/presentation/live_events.h"

void registerAppsEvents(LiveEvents& events) {
  events.on(appUpdatedEvent, [](ProviderContainer& c, const AppUpdated& e) {
    if (auto* apps = c.existing(appsProvider)) apps->upsert(e.app);
  });
  events.on(accountsUpdatedEvent, [](ProviderContainer& c, const AccountsUpdated& e) {
    // The event carries the whole list, so accounts absent from it disappear; the app event above
    // changes just one entry.
    if (auto* accounts = c.existing(accountsProvider)) accounts->replaceAll(e.accounts);
  });
  // Too large to come whole by the stream: loaded again instead.
  events.onTooLarge(appUpdatedEvent, [](ProviderContainer& c, const AppEvent&) {
    if (auto* apps = c.existing(appsProvider)) detach(apps->refresh(), "apps refresh");
  });
  events.onTooLarge(accountsUpdatedEvent, [](ProviderContainer& c, const AppEvent&) {
    if (auto* accounts = c.existing(accountsProvider))
      detach(accounts->refresh(), "linked accounts refresh");
  });
  // A stream that only resumed missed nothing of these: the events since its last one follow.
  events.onResync([](ProviderContainer& c, const StreamResync& flags) {
    if (!flags.resync) return;
    // Handlers are plain functions and cannot await, so both reloads are detached and run side by
    // side.
    if (auto* apps = c.existing(appsProvider)) detach(apps->refresh(), "apps refresh");
    if (auto* accounts = c.existing(accountsProvider))
      detach(accounts->refresh(), "linked accounts refresh");
  });
}
