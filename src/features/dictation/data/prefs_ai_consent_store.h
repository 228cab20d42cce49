#pragma once

#include <QString>

class AccountCleanup;

// The dictation consent flag of one scope (a user id).
class PrefsAiConsentStore {
 public:
  static QString keyFor(const QString& scope) {
    return QStringLiteral("brivo.dictation.aiConsent.") + scope;
  }
};

// Has the wipe of a leaving user forget the user's dictation consent, when the account is deleted.
void registerAiConsentCleanup(AccountCleanup& cleanup);
