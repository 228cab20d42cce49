#include "features/inputs/data/import_draft_store.h"

#include "core/auth/account_cleanup.h"
#include "core/utils/preference_store.h"

namespace {

QCoro::Task<> forgetDraft(std::shared_ptr<PreferenceStore> store, QString userId) {
  store->remove(ImportDraftStore::keyFor(userId));
  co_return;
}

}  // namespace

void registerImportDraftCleanup(AccountCleanup& cleanup) {
  cleanup.onForget([](std::shared_ptr<PreferenceStore> store, QString userId, bool) {
    return forgetDraft(std::move(store), std::move(userId));
  });
}
