/*
 * Keeps one import draft per user as a JSON file in a folder only its owner can enter. A store
 * works out the path for its user and passes changes to a shared queue, which makes each change
 * wait for the one before it, across all users. The write itself runs on the work pool. While a
 * change is queued or running, a read is answered from the queue's record and not from the disk.
 * Account cleanup goes through the same queue, so its removal comes after writes already asked
 * for.
 */
#include "features/inputs/data/import_draft_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <stdexcept>

#include "core/auth/account_cleanup.h"
#include "core/di/provider_container.h"
#include "core/di/work_pool.h"
#include "core/errors/settle.h"
#include "core/utils/json.h"
#include "core/utils/log.h"
#include "core/utils/one_shot.h"
#include "core/utils/pool_work.h"
#include "core/utils/preference_store.h"
#include "features/auth/presentation/providers/auth_providers.h"

namespace {

constexpr auto kOwnerOnlyDir =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr auto kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto kFileName = "draft.json";

// An existing folder is accepted too, and its permissions are set again. The link test is separate
// because isDir() follows a link to its target.
void makePrivateDir(const QString& path) {
  if (!QDir().mkpath(path) || !QFile::setPermissions(path, kOwnerOnlyDir))
    throw std::runtime_error("the draft folder could not be made");
  const QFileInfo info(path);
  if (!info.isDir() || info.isSymLink())
    throw std::runtime_error("the draft folder is not a folder of its own");
}

void unreadable(const char* why) {
  logLine(QStringLiteral("import draft unreadable: ") + QLatin1String(why));
}

// On the work pool: everything it needs comes by value.
void writeDraftFile(const QString& root, const QString& file, const ImportDraft& draft) {
  // The root gets its own call: making only the user's folder would create the root as well, but
  // without narrowing its permissions.
  makePrivateDir(root);
  makePrivateDir(QFileInfo(file).path());
  Json parts = Json::array();
  for (const QString& part : draft.parts) parts.push_back(toStd(part));
  const Json body{{"assistant", toStd(draft.assistant)}, {"parts", std::move(parts)}};
  // QSaveFile writes to a temporary file and puts it in place on commit(), so a throw before that
  // leaves the former draft as it was. The permissions are set before any text is written.
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(kOwnerOnlyFile))
    throw std::runtime_error("the draft file could not be opened");
  const QByteArray bytes = QByteArray::fromStdString(body.dump());
  if (out.write(bytes) != bytes.size() || !out.commit())
    throw std::runtime_error("the draft file could not be written");
}

}  // namespace

// ---- the files

const Provider<ImportDraftFiles> importDraftFilesProvider([](Ref& ref) {
  return std::make_shared<ImportDraftFiles>(ref.read(workPoolProvider));
});

ImportDraftFiles::ImportDraftFiles(std::shared_ptr<QThreadPool> pool) : pool_(std::move(pool)) {}

// The outer optional says whether a change is under way, the inner one what it leaves: a queued
// removal gives a set outer value holding an empty draft.
std::optional<std::optional<ImportDraft>> ImportDraftFiles::pending(const QString& file) const {
  const auto found = pending_.find(file);
  if (found == pending_.end()) return std::nullopt;
  return found->second.after;
}

QCoro::Task<std::shared_ptr<OneShot>> ImportDraftFiles::enter(const QString& file,
                                                              std::optional<ImportDraft> after) {
  // A QCoro task starts running when called, so the record and the place in the queue are taken
  // before the first wait, in the order of the calls. With A, B and C asked in turn, B waits on
  // A's turn and C on B's.
  Pending& pending = pending_[file];
  pending.after = std::move(after);
  ++pending.changes;
  std::shared_ptr<OneShot> before = std::exchange(last_, std::make_shared<OneShot>());
  std::shared_ptr<OneShot> turn = last_;
  if (before) co_await before->wait();
  co_return turn;
}

// The record stays until the file's last change is done: with two writes queued the count goes
// from 2 to 1 and the second draft is still reported, then to 0 and the entry goes. last_ is
// dropped only if nobody has queued behind this turn.
void ImportDraftFiles::leave(const QString& file, const std::shared_ptr<OneShot>& turn) {
  if (const auto found = pending_.find(file);
      found != pending_.end() && --found->second.changes == 0)
    pending_.erase(found);
  if (last_ == turn) last_.reset();
}

QCoro::Task<> ImportDraftFiles::write(QString root, QString file, ImportDraft draft) {
  // This object may be gone after a wait. The token tells whether leave() may still touch its
  // members, and the pool is copied for the same reason.
  const auto alive = lifetime_.token();
  auto pool = pool_;
  const std::shared_ptr<OneShot> turn = co_await enter(file, draft);
  const auto start = [pool, root, file, draft] {
    return onPool<bool>(pool, [root, file, draft] {
      writeDraftFile(root, file, draft);
      return true;
    });
  };
  // The failure is held as a value so that the turn is completed and the record cleared before it
  // is thrown on to the caller.
  const auto [written, failure] = co_await settle(start);
  // The next change goes on whatever came of this one.
  turn->complete();
  if (alive) leave(file, turn);
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> ImportDraftFiles::remove(QString file, QString folder) {
  const auto alive = lifetime_.token();
  const std::shared_ptr<OneShot> turn = co_await enter(file, std::nullopt);
  QDir(folder).removeRecursively();
  turn->complete();
  if (alive) leave(file, turn);
}

// ---- the store

const Provider<QString> importDraftRootProvider([](Ref&) {
  return std::make_shared<QString>(ImportDraftStore::defaultRoot());
});

// A change of user or root builds a new store, but the queue is the shared one, so order holds
// across stores.
const Provider<ImportDraftStore> importDraftStoreProvider([](Ref& ref) {
  return std::make_shared<ImportDraftStore>(*ref.watch(importDraftRootProvider),
                                            ref.watchState(currentUidProvider),
                                            ref.read(importDraftFilesProvider));
});

ImportDraftStore::ImportDraftStore(QString root, std::optional<QString> userId,
                                   std::shared_ptr<ImportDraftFiles> files)
    : root_(std::move(root)), userId_(std::move(userId)), files_(std::move(files)) {
  // An empty id counts as no user; otherwise it would get a folder of its own.
  if (userId_ && userId_->isEmpty()) userId_.reset();
}

QString ImportDraftStore::defaultRoot() {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
         QStringLiteral("/import-drafts");
}

// Keeps 32 of the digest's 64 hex digits. The digest is taken over keyFor(), so changing that text
// would lose sight of drafts already stored.
QString ImportDraftStore::folderFor(const QString& root, const QString& userId) {
  const QByteArray digest =
      QCryptographicHash::hash(keyFor(userId).toUtf8(), QCryptographicHash::Sha256).toHex();
  return root + QLatin1Char('/') + QString::fromLatin1(digest.left(32));
}

std::optional<QString> ImportDraftStore::path() const {
  if (!userId_) return std::nullopt;
  return folderFor(root_, *userId_) + QLatin1Char('/') + QLatin1String(kFileName);
}

std::optional<ImportDraft> ImportDraftStore::read() const {
  const std::optional<QString> file = path();
  if (!file) return std::nullopt;
  // A queued change outranks the file, and a queued removal reads as no draft.
  if (auto coming = files_->pending(*file)) return *coming;
  QFile in(*file);
  if (!in.exists()) return std::nullopt;
  if (!in.open(QIODevice::ReadOnly)) {
    unreadable("the file could not be opened");
    return std::nullopt;
  }
  const std::optional<Json> json = parseJsonOrNull(in.readAll());
  // The text may be a paste: the log names what is wrong with it, never a piece of it.
  if (!json) {
    unreadable("not JSON");
    return std::nullopt;
  }
  if (!json->is_object()) {
    unreadable("not an object");
    return std::nullopt;
  }
  return ImportDraft{readString(*json, "assistant"),
                     readStringListOrNull(*json, "parts").value_or(QStringList())};
}

QCoro::Task<> ImportDraftStore::write(ImportDraft draft) {
  const std::optional<QString> file = path();
  if (!file) co_return;
  // The local copy keeps the queue alive during the wait even if the store goes away.
  auto files = files_;
  co_await files->write(root_, *file, std::move(draft));
}

QCoro::Task<> ImportDraftStore::clear() {
  const std::optional<QString> file = path();
  if (!file) co_return;
  auto files = files_;
  co_await files->remove(*file, folderFor(root_, *userId_));
}

namespace {

QCoro::Task<> forgetDraftKey(std::shared_ptr<PreferenceStore> store, QString userId) {
  store->remove(ImportDraftStore::keyFor(userId));
  co_return;
}

QCoro::Task<> forgetDraftFile(QString root, QString userId,
                              std::shared_ptr<ImportDraftFiles> files) {
  // Built for the leaving user by id, as the provider's store follows whoever is signed in. It
  // lives in the coroutine's frame until the removal is done.
  ImportDraftStore store(std::move(root), std::move(userId), std::move(files));
  co_await store.clear();
}

}  // namespace

void registerImportDraftCleanup(AccountCleanup& cleanup, ProviderContainer& container) {
  cleanup.onForget([](std::shared_ptr<PreferenceStore> store, QString userId, bool) {
    return forgetDraftKey(std::move(store), std::move(userId));
  });
  // The root and the queue are read when the wipe runs. The container is held by reference and
  // must outlive the registered callback.
  cleanup.onForgetFiles([&container](QString userId) {
    return forgetDraftFile(*container.read(importDraftRootProvider), std::move(userId),
                           container.read(importDraftFilesProvider));
  });
}
