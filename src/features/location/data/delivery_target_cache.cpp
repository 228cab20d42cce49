#include "features/location/data/delivery_target_cache.h"

QCoro::Task<> DeliveryTargetCache::clear() {
  if (!store_) co_return;
  for (const auto& key : store_->keysWithPrefix(QString::fromLatin1(kPrefix))) store_->remove(key);
}
