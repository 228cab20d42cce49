#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "core/auth/account_cleanup.h"
#include "core/di/provider_container.h"
#include "core/utils/preference_store.h"

// Wipes a user's data from the device through the clean-up steps each owning feature registered
// (AccountCleanup).
class AccountData {
 public:
  static constexpr auto kLastUserKey = "brivo.account.last";

  AccountData(std::shared_ptr<PreferenceStore> store, std::shared_ptr<const AccountCleanup> cleanup)
      : store_(std::move(store)), cleanup_(std::move(cleanup)) {}

  // Runs every feature's preference wipe for the user, in the order they were registered; the
  // first that fails stops the rest and passes its failure on. Nothing without a store.
  QCoro::Task<> forget(QString userId, bool deleted = false);
  // Empties what the features keep of the user in files; waits for each in turn.
  QCoro::Task<> forgetFiles(QString userId);
  // Records the signed-in user (or nobody) and forgets the previous user when it was another;
  // answers that previous user.
  QCoro::Task<std::optional<QString>> handOver(std::optional<QString> userId);

 private:
  std::shared_ptr<PreferenceStore> store_;
  std::shared_ptr<const AccountCleanup> cleanup_;
};

extern const Provider<AccountData> accountDataProvider;
