#include "features/auth/data/account_data.h"

#include "core/di/core_providers.h"
#include "core/utils/log.h"
#include "features/apps/data/shortcut_rotation_store.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/browser/data/frame_stores.h"
#include "features/dictation/data/prefs_ai_consent_store.h"
#include "features/for_you/data/for_you_cache.h"
#include "features/inputs/data/import_draft_store.h"
#include "features/location/data/delivery_target_cache.h"
#include "features/onboarding/presentation/providers/onboarding_providers.h"
#include "features/whatsapp_link/data/wa_chat_cache.h"

std::shared_ptr<PreferenceStore> preferenceStoreOrNone(Ref& ref, bool watch) {
  try {
    return watch ? ref.watch(sharedPreferencesProvider) : ref.read(sharedPreferencesProvider);
  } catch (const std::logic_error&) {
    return nullptr;
  }
}

QCoro::Task<> AccountData::forget(QString userId, bool deleted) {
  if (!store_) co_return;
  co_await ForYouCache(store_).clear();
  co_await DeliveryTargetCache(store_).clear();
  co_await WaChatCache::clearAll(store_);
  store_->remove(AccountAccessNotifier::storageKey(userId));
  store_->remove(ImportDraftStore::keyFor(userId));
  if (deleted) {
    store_->remove(OnboardedNotifier::keyFor(userId));
    store_->remove(PrefsAiConsentStore::keyFor(userId));
    store_->remove(ShortcutRotationStore::keyFor(userId));
  }
}

QCoro::Task<std::optional<QString>> AccountData::handOver(std::optional<QString> userId) {
  if (!store_) co_return std::nullopt;
  const QString key = QString::fromLatin1(kLastUserKey);
  const std::optional<QString> last = store_->getString(key);
  if (!userId)
    store_->remove(key);
  else if (userId != last)
    store_->setString(key, *userId);
  if (!last || last == userId) co_return std::nullopt;
  co_await forget(*last);
  std::optional<QString> previous = last;
  co_return previous;
}

namespace {

QCoro::Task<> handOverAndEmpty(std::shared_ptr<AccountData> data,
                               std::shared_ptr<FrameStores> frames, std::optional<QString> uid) {
  try {
    const auto previous = co_await data->handOver(uid);
    if (previous) co_await frames->empty(BrivoFrameCacheManager::keyFor(*previous));
  } catch (...) {
    // Nothing waits for the janitor; a failed wipe is tried again at the next change.
  }
}

}  // namespace

const Provider<AccountJanitor> accountJanitorProvider([](Ref& ref) {
  const auto uid = ref.watchState(currentUidProvider);
  auto data = ref.watch(accountDataProvider);
  auto frames = ref.watch(frameStoresProvider);
  handOverAndEmpty(std::move(data), std::move(frames), uid);
  return AccountJanitor{};
});
