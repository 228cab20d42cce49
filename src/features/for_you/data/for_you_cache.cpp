#include "features/for_you/data/for_you_cache.h"

#include "core/auth/account_cleanup.h"

QCoro::Task<> ForYouCache::clear() {
  if (!store_) co_return;
  for (const auto& key : store_->keysWithPrefix(QString::fromLatin1(kPrefix))) store_->remove(key);
}

namespace {

QCoro::Task<> forgetDecks(std::shared_ptr<PreferenceStore> store) {
  co_await ForYouCache(std::move(store)).clear();
}

}  // namespace

void registerForYouCleanup(AccountCleanup& cleanup) {
  cleanup.onForget([](std::shared_ptr<PreferenceStore> store, QString, bool) {
    return forgetDecks(std::move(store));
  });
}
