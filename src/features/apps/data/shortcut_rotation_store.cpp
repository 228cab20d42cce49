/*
 * Keeps a user's shortcut rotation as JSON text under a key made from the user id. Writing,
 * reading and the cleanup build that key with the same function, so the wipe removes just the
 * entry written for that user.
 */
#include "features/apps/data/shortcut_rotation_store.h"

#include "core/auth/account_cleanup.h"
#include "core/di/core_providers.h"
#include "core/di/provider_container.h"
#include "core/utils/json.h"
#include "core/utils/preference_store.h"

namespace {

// Takes both arguments by value, so the coroutine owns them and does not depend on the caller's
// variables.
QCoro::Task<> forgetRotation(std::shared_ptr<PreferenceStore> store, QString userId) {
  store->remove(ShortcutRotationStore::keyFor(userId));
  co_return;
}

}  // namespace

std::optional<ShortcutRotation> ShortcutRotationStore::read(const QString& userId) const {
  if (!store_) return std::nullopt;
  const QVariant value = store_->value(keyFor(userId));
  if (!value.isValid()) return std::nullopt;
  const std::optional<Json> json = parseJsonOrNull(value.toString().toUtf8());
  if (!json || !json->is_object()) return std::nullopt;
  return ShortcutRotation::fromJson(*json);
}

void ShortcutRotationStore::write(const QString& userId, const ShortcutRotation& rotation) {
  if (!store_) return;
  store_->setValue(keyFor(userId), QString::fromStdString(rotation.toJson().dump()));
}

const Provider<ShortcutRotationStore> shortcutRotationStoreProvider([](Ref& ref) {
  return std::make_shared<ShortcutRotationStore>(ref.tryWatch(sharedPreferencesProvider));
});

void registerShortcutRotationCleanup(AccountCleanup& cleanup) {
  // The unnamed flag is ignored, so the rotation is forgotten whatever its value.
  cleanup.onForget([](std::shared_ptr<PreferenceStore> store, QString userId, bool) {
    return forgetRotation(std::move(store), std::move(userId));
  });
}
