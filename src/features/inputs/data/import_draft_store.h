#pragma once

#include <QString>

// A user's unfinished context import.
class ImportDraftStore {
 public:
  static QString keyFor(const QString& userId) {
    return QStringLiteral("brivo.import.draft.") + userId;
  }
};
