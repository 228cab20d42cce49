#pragma once

#include <QString>

// The dictation consent flag of one scope (a user id).
class PrefsAiConsentStore {
 public:
  static QString keyFor(const QString& scope) {
    return QStringLiteral("brivo.dictation.aiConsent.") + scope;
  }
};
