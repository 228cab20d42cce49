#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

#include "core/utils/preference_store.h"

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
