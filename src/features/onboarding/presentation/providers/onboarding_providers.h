#pragma once

#include <QString>

// The per-user onboarded flag.
class OnboardedNotifier {
 public:
  static QString keyFor(const QString& userId) {
    return QStringLiteral("brivo.onboarded.") + userId;
  }
};
