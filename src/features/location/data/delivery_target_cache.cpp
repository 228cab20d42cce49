#include "features/location/data/delivery_target_cache.h"

#include "core/auth/account_cleanup.h"

QCoro::Task<> DeliveryTargetCache::clear() {
  if (!store_) co_return;
  for (const auto& key : store_->keysWithPrefix(QString::fromLatin1(kPrefix))) store_->remove(key);
}

namespace {

QCoro::Task<> forgetTargets(std::shared_ptr<PreferenceStore> store) {
  co_await DeliveryTargetCache(std::move(store)).clear();
}

}  // namespace

void registerDeliveryTargetCleanup(AccountCleanup& cleanup) {
  cleanup.onForget([](std::shared_ptr<PreferenceStore> store, QString, bool) {
    return forgetTargets(std::move(store));
  });
}
