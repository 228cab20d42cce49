#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

#include "core/utils/preference_store.h"

class AccountCleanup;

// The For You deck and retired cards kept on the device, for every user.
class ForYouCache {
 public:
  static constexpr auto kPrefix = "brivo.foryou.";

  explicit ForYouCache(std::shared_ptr<PreferenceStore> store) : store_(std::move(store)) {}

  // Removes every key beginning "brivo.foryou.", one after another; nothing without a store.
  QCoro::Task<> clear();

 private:
  std::shared_ptr<PreferenceStore> store_;
};

// Has the wipe of a leaving user forget the For You deck and retired cards of every user.
void registerForYouCleanup(AccountCleanup& cleanup);
