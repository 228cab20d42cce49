#include "features/whatsapp_link/data/wa_chat_cache.h"

QCoro::Task<> WaChatCache::clearAll(std::shared_ptr<PreferenceStore> store) {
  if (!store) co_return;
  for (const auto& key : store->keysWithPrefix(QString::fromLatin1(kPrefix))) store->remove(key);
}
