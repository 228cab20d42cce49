#pragma once

#include <QString>

class AccountCleanup;

// A user's unfinished context import.
class ImportDraftStore {
 public:
  static QString keyFor(const QString& userId) {
    return QStringLiteral("brivo.import.draft.") + userId;
  }
};

// Has the wipe of a leaving user forget the user's unfinished context import.
void registerImportDraftCleanup(AccountCleanup& cleanup);
