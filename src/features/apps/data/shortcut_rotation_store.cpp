#include "features/apps/data/shortcut_rotation_store.h"

#include "core/auth/account_cleanup.h"
#include "core/utils/preference_store.h"

namespace {

QCoro::Task<> forgetRotation(std::shared_ptr<PreferenceStore> store, QString userId, bool deleted) {
  if (deleted) store->remove(ShortcutRotationStore::keyFor(userId));
  co_return;
}

}  // namespace

void registerShortcutRotationCleanup(AccountCleanup& cleanup) {
  cleanup.onForget([](std::shared_ptr<PreferenceStore> store, QString userId, bool deleted) {
    return forgetRotation(std::move(store), std::move(userId), deleted);
  });
}
