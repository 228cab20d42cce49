#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <optional>

#include "core/di/provider.h"

class AccountCleanup;
class ProviderContainer;

// An unfinished context import: the assistant's id and the pasted parts, blank ones included.
struct ImportDraft {
  QString assistant;
  QStringList parts;
  bool operator==(const ImportDraft&) const = default;
};

// The signed-in user's unfinished context import on this device. A paste may hold anything the
// other assistant knew, secrets included, so it never goes into the shared preference file: it
// lies in a file of its own (mode 0600, replaced whole on every write) inside a folder of the
// user's own (mode 0700) under the application's data folder. Without a user nothing is kept.
class ImportDraftStore {
 public:
  ImportDraftStore(QString root, std::optional<QString> userId);

  // The user's key, which names the user's folder; the preference of that name held the draft
  // once and is still removed in the wipe.
  static QString keyFor(const QString& userId) {
    return QStringLiteral("brivo.import.draft.") + userId;
  }
  // Where every user's draft folder lives: under the application's data location, which (unlike
  // the private files' cache) is not emptied when the program starts.
  static QString defaultRoot();
  // The folder of a user's draft under root; a user id is outside text, so only a digest of it
  // names a folder.
  static QString folderFor(const QString& root, const QString& userId);

  // The stored draft; none without a user, without a file, or when the file cannot be read (the
  // log then says why, never what it holds).
  std::optional<ImportDraft> read() const;
  // Replaces the stored draft; throws std::runtime_error when it could not be written whole.
  QCoro::Task<> write(ImportDraft draft);
  // Removes the stored draft.
  QCoro::Task<> clear();

  // The file of the user's draft, or none without a user.
  std::optional<QString> path() const;

 private:
  QString root_;
  std::optional<QString> userId_;
};

// Where the draft folders go; tests bind a folder of their own.
extern const Provider<QString> importDraftRootProvider;
// The signed-in user's draft store; rebuilt when the user changes.
extern const Provider<ImportDraftStore> importDraftStoreProvider;

// Has the wipe of a leaving user forget the user's unfinished context import: the draft's folder,
// and the preference an earlier version kept it in.
void registerImportDraftCleanup(AccountCleanup& cleanup, ProviderContainer& container);
