#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "core/utils/preference_store.h"

// Wipes a user's caches from the device's preference store, through each owning feature's hook.
class AccountData {
 public:
  static constexpr auto kLastUserKey = "brivo.account.last";

  explicit AccountData(std::shared_ptr<PreferenceStore> store) : store_(std::move(store)) {}

  // Removes every user's For You, delivery and WhatsApp caches and this user's access and import
  // draft; when the account was deleted, also its onboarding flag, dictation consent and shortcut
  // rotation. Stops at the first removal that fails.
  QCoro::Task<> forget(QString userId, bool deleted = false);
  // Records the signed-in user (or nobody) and forgets the previous user when it was another;
  // answers that previous user.
  QCoro::Task<std::optional<QString>> handOver(std::optional<QString> userId);

 private:
  std::shared_ptr<PreferenceStore> store_;
};

// The device's preference store, or none when none is bound.
std::shared_ptr<PreferenceStore> preferenceStoreOrNone(Ref& ref, bool watch);

inline const Provider<AccountData> accountDataProvider([](Ref& ref) {
  return std::make_shared<AccountData>(preferenceStoreOrNone(ref, true));
});

// Watches the signed-in user and wipes the previous user's data whenever it changes from one
// user to another (or to nobody). The application object keeps it alive.
struct AccountJanitor {};
extern const Provider<AccountJanitor> accountJanitorProvider;
