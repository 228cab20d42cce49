#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

#include "core/utils/preference_store.h"

class AccountCleanup;

// The delivery target remembered on the device, for every user.
class DeliveryTargetCache {
 public:
  static constexpr auto kPrefix = "brivo.delivering.";

  explicit DeliveryTargetCache(std::shared_ptr<PreferenceStore> store) : store_(std::move(store)) {}

  // Removes every key beginning "brivo.delivering."; nothing without a store.
  QCoro::Task<> clear();

 private:
  std::shared_ptr<PreferenceStore> store_;
};

// Has the wipe of a leaving user forget the delivery targets of every user.
void registerDeliveryTargetCleanup(AccountCleanup& cleanup);
