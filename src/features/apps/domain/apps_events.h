#pragma once

#include <QList>

#include "features/apps/domain/connected_apps.h"
#include "features/apps/domain/linked_accounts.h"
#include "features/events/domain/live_event.h"

// "app.updated": the whole record of one of the user's apps, read once for the apps list. A
// record without a slug names no app and goes nowhere.
struct AppUpdated {
  ConnectedApp app;
};

// "accounts.updated": the user's whole list of linked accounts, which replaces the one held. Data
// without an "items" list says nothing about the list and goes nowhere; an empty list empties it.
struct AccountsUpdated {
  QList<Account> accounts;
};

extern const LiveEvent<AppUpdated> appUpdatedEvent;
extern const LiveEvent<AccountsUpdated> accountsUpdatedEvent;
