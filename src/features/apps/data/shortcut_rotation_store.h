#pragma once

#include <QString>

class AccountCleanup;

// The rotation of a user's home shortcuts.
class ShortcutRotationStore {
 public:
  static QString keyFor(const QString& userId) {
    return QStringLiteral("brivo.home.shortcuts.") + userId;
  }
};

// Has the wipe of a leaving user forget the user's shortcut rotation, when the account is deleted.
void registerShortcutRotationCleanup(AccountCleanup& cleanup);
