#include "features/whatsapp_link/data/wa_chat_cache.h"

#include "core/auth/account_cleanup.h"

QCoro::Task<> WaChatCache::clearAll(std::shared_ptr<PreferenceStore> store) {
  if (!store) co_return;
  for (const auto& key : store->keysWithPrefix(QString::fromLatin1(kPrefix))) store->remove(key);
}

void registerWaChatCleanup(AccountCleanup& cleanup) {
  cleanup.onForget([](std::shared_ptr<PreferenceStore> store, QString, bool) {
    return WaChatCache::clearAll(std::move(store));
  });
}
