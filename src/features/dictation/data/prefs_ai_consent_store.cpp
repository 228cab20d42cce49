/*
 * Registers a cleanup step that removes a user's stored consent flag, but only when the account is
 * deleted; for any other departure the flag stays.
 */
#include "features/dictation/data/prefs_ai_consent_store.h"

#include "core/auth/account_cleanup.h"
#include "core/utils/preference_store.h"

namespace {

QCoro::Task<> forgetConsent(std::shared_ptr<PreferenceStore> store, QString userId, bool deleted) {
  if (deleted) store->remove(PrefsAiConsentStore::keyFor(userId));
  co_return;
}

}  // namespace

void registerAiConsentCleanup(AccountCleanup& cleanup) {
  cleanup.onForget([](std::shared_ptr<PreferenceStore> store, QString userId, bool deleted) {
    return forgetConsent(std::move(store), std::move(userId), deleted);
  });
}
