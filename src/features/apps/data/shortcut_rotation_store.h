#pragma once

#include <QString>

// The rotation of a user's home shortcuts.
class ShortcutRotationStore {
 public:
  static QString keyFor(const QString& userId) {
    return QStringLiteral("brivo.home.shortcuts.") + userId;
  }
};
