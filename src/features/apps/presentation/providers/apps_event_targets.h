#pragma once

#include <memory>
#include <vector>

#include "core/di/provider_container.h"
#include "core/utils/json_types.h"

// What live events and the stream's resync ask of the connected apps (AppsNotifier of
// appsProvider) and the linked accounts (AccountsNotifier of accountsProvider).
class AppsEventTarget {
 public:
  virtual ~AppsEventTarget() = default;
  // Reads the record (ConnectedApp::fromJson) and puts it into the list.
  virtual void upsert(const Json& app) = 0;
  virtual void refresh() = 0;
};

class AccountsEventTarget {
 public:
  virtual ~AccountsEventTarget() = default;
  // Reads each record (Account::fromJson) and publishes the list.
  virtual void replaceAll(const std::vector<Json>& accounts) = 0;
  virtual void refresh() = 0;
};

// Finds the apps feature's live state without creating any; nothing until it binds its own.
class AppsEventTargets {
 public:
  virtual ~AppsEventTargets() = default;
  virtual AppsEventTarget* apps(ProviderContainer&) const { return nullptr; }
  virtual AccountsEventTarget* accounts(ProviderContainer&) const { return nullptr; }
};

inline const Provider<AppsEventTargets> appsEventTargetsProvider([](Ref&) {
  return std::make_shared<AppsEventTargets>();
});
