#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "core/di/provider.h"
#include "features/apps/domain/home_shortcuts.h"

class AccountCleanup;
class PreferenceStore;

// The rotation of each user's home shortcuts, one text preference per user. Without a store
// nothing is kept and nothing is read.
class ShortcutRotationStore {
 public:
  explicit ShortcutRotationStore(std::shared_ptr<PreferenceStore> store)
      : store_(std::move(store)) {}

  static QString keyFor(const QString& userId) {
    return QStringLiteral("brivo.home.shortcuts.") + userId;
  }
  // None without a value, or for a value that is not a JSON object.
  std::optional<ShortcutRotation> read(const QString& userId) const;
  void write(const QString& userId, const ShortcutRotation& rotation);

 private:
  std::shared_ptr<PreferenceStore> store_;
};

// Over the device preferences, when there are any.
extern const Provider<ShortcutRotationStore> shortcutRotationStoreProvider;

// Has the wipe of a leaving user forget the user's shortcut rotation, at every sign-out.
void registerShortcutRotationCleanup(AccountCleanup& cleanup);
