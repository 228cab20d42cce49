#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <map>
#include <memory>
#include <optional>

#include "core/di/provider.h"
#include "core/utils/lifetime_guard.h"

class AccountCleanup;
class OneShot;
class ProviderContainer;

// An unfinished context import: the assistant's id and the pasted parts, blank ones included.
struct ImportDraft {
  QString assistant;
  QStringList parts;
  bool operator==(const ImportDraft&) const = default;
};

// The draft files of every user on this device, changed one at a time in the order asked: a
// write runs on the work pool (a paste can be long, and the file is flushed to the disk), and a
// removal waits for the writes asked before it, so a cleared or wiped draft never comes back.
// Until a change has landed, the draft it leaves is what reading the file gives.
class ImportDraftFiles {
 public:
  explicit ImportDraftFiles(std::shared_ptr<QThreadPool> pool);

  // What the file will hold once the changes under way have landed (a draft, or nothing when it
  // is being removed); none when no change is under way.
  std::optional<std::optional<ImportDraft>> pending(const QString& file) const;
  // Writes the draft into the file, making the user's folder (mode 0700) under `root` first;
  // throws std::runtime_error when it could not be written whole.
  QCoro::Task<> write(QString root, QString file, ImportDraft draft);
  // Removes the folder and what it holds.
  QCoro::Task<> remove(QString file, QString folder);

 private:
  struct Pending {
    std::optional<ImportDraft> after;
    int changes = 0;
  };
  // Waits for the changes asked before this one; the draft the file holds afterwards is noted.
  QCoro::Task<std::shared_ptr<OneShot>> enter(const QString& file,
                                              std::optional<ImportDraft> after);
  void leave(const QString& file, const std::shared_ptr<OneShot>& turn);

  std::shared_ptr<QThreadPool> pool_;
  std::shared_ptr<OneShot> last_;
  std::map<QString, Pending> pending_;
  // Last: see LifetimeGuard.
  LifetimeGuard lifetime_;
};

// The one ImportDraftFiles, over the work pool.
extern const Provider<ImportDraftFiles> importDraftFilesProvider;

// The signed-in user's unfinished context import on this device. A paste may hold anything the
// other assistant knew, secrets included, so it never goes into the shared preference file: it
// lies in a file of its own (mode 0600, replaced whole on every write) inside a folder of the
// user's own (mode 0700) under the application's data folder. Without a user nothing is kept.
class ImportDraftStore {
 public:
  ImportDraftStore(QString root, std::optional<QString> userId,
                   std::shared_ptr<ImportDraftFiles> files);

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

  // The stored draft, or the one on its way there; none without a user, without a file, or when
  // the file cannot be read (the log then says why, never what it holds).
  std::optional<ImportDraft> read() const;
  // Replaces the stored draft, off the UI thread; throws std::runtime_error when it could not be
  // written whole.
  QCoro::Task<> write(ImportDraft draft);
  // Removes the stored draft, after any write asked before.
  QCoro::Task<> clear();

  // The file of the user's draft, or none without a user.
  std::optional<QString> path() const;

 private:
  QString root_;
  std::optional<QString> userId_;
  std::shared_ptr<ImportDraftFiles> files_;
};

// Where the draft folders go; tests bind a folder of their own.
extern const Provider<QString> importDraftRootProvider;
// The signed-in user's draft store; rebuilt when the user changes.
extern const Provider<ImportDraftStore> importDraftStoreProvider;

// Has the wipe of a leaving user forget the user's unfinished context import: the draft's folder,
// and the preference an earlier version kept it in.
void registerImportDraftCleanup(AccountCleanup& cleanup, ProviderContainer& container);
