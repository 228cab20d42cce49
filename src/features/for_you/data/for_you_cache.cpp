#include "features/for_you/data/for_you_cache.h"

QCoro::Task<> ForYouCache::clear() {
  if (!store_) co_return;
  for (const auto& key : store_->keysWithPrefix(QString::fromLatin1(kPrefix))) store_->remove(key);
}
