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
#include "core/utils/json.h"
#include "core/utils/log.h"
#include "core/utils/preference_store.h"
#include "features/auth/presentation/providers/auth_providers.h"

namespace {

constexpr auto kOwnerOnlyDir =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr auto kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto kFileName = "draft.json";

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

}  // namespace

const Provider<QString> importDraftRootProvider([](Ref&) {
  return std::make_shared<QString>(ImportDraftStore::defaultRoot());
});

const Provider<ImportDraftStore> importDraftStoreProvider([](Ref& ref) {
  return std::make_shared<ImportDraftStore>(*ref.watch(importDraftRootProvider),
                                            ref.watchState(currentUidProvider));
});

ImportDraftStore::ImportDraftStore(QString root, std::optional<QString> userId)
    : root_(std::move(root)), userId_(std::move(userId)) {
  if (userId_ && userId_->isEmpty()) userId_.reset();
}

QString ImportDraftStore::defaultRoot() {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
         QStringLiteral("/import-drafts");
}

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
  makePrivateDir(root_);
  makePrivateDir(QFileInfo(*file).path());
  Json parts = Json::array();
  for (const QString& part : draft.parts) parts.push_back(toStd(part));
  const Json body{{"assistant", toStd(draft.assistant)}, {"parts", std::move(parts)}};
  QSaveFile out(*file);
  if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(kOwnerOnlyFile))
    throw std::runtime_error("the draft file could not be opened");
  const QByteArray bytes = QByteArray::fromStdString(body.dump());
  if (out.write(bytes) != bytes.size() || !out.commit())
    throw std::runtime_error("the draft file could not be written");
  co_return;
}

QCoro::Task<> ImportDraftStore::clear() {
  if (userId_) QDir(folderFor(root_, *userId_)).removeRecursively();
  co_return;
}

namespace {

QCoro::Task<> forgetDraftKey(std::shared_ptr<PreferenceStore> store, QString userId) {
  store->remove(ImportDraftStore::keyFor(userId));
  co_return;
}

QCoro::Task<> forgetDraftFile(QString root, QString userId) {
  co_await ImportDraftStore(std::move(root), std::move(userId)).clear();
}

}  // namespace

void registerImportDraftCleanup(AccountCleanup& cleanup, ProviderContainer& container) {
  cleanup.onForget([](std::shared_ptr<PreferenceStore> store, QString userId, bool) {
    return forgetDraftKey(std::move(store), std::move(userId));
  });
  cleanup.onForgetFiles([&container](QString userId) {
    return forgetDraftFile(*container.read(importDraftRootProvider), std::move(userId));
  });
}
