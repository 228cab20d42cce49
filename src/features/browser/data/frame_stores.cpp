#include "features/browser/data/frame_stores.h"

#include <qcoro/qcorosignal.h>

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

#include "core/auth/account_cleanup.h"

QString BrivoFrameCacheManager::keyFor(const std::optional<QString>& userId) {
  if (!userId || userId->isEmpty()) return QStringLiteral("brivo_frames_signed_out");
  const QByteArray digest =
      QCryptographicHash::hash(userId->toUtf8(), QCryptographicHash::Sha256).toHex();
  return QStringLiteral("brivo_frames_") + QString::fromLatin1(digest.left(16));
}

bool FrameStore::emptyCache() {
  QDir dir(folder_);
  return !dir.exists() || dir.removeRecursively();
}

QCoro::Task<> Completion::wait() {
  while (!done_) co_await qCoro(this, &Completion::completed);
}

QString FrameStores::defaultRoot() {
  return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
         QStringLiteral("/frames");
}

std::shared_ptr<FrameStore> FrameStores::open(const QString& key) {
  auto& store = open_[key];
  if (!store) store = std::make_shared<FrameStore>(root_ + QLatin1Char('/') + key);
  return store;
}

QCoro::Task<> FrameStores::empty(QString key) {
  std::shared_ptr<FrameStore> store;
  if (auto it = open_.find(key); it != open_.end()) {
    store = it->second;
    open_.erase(it);
  }
  std::shared_ptr<Completion> previous;
  if (auto it = emptying_.find(key); it != emptying_.end() && !it->second->done())
    previous = it->second;
  if (!store && previous) {
    co_await previous->wait();
    co_return;
  }
  // Not open: a store over the key's folder only to delete it; it never fetches anything.
  if (!store) store = std::make_shared<FrameStore>(root_ + QLatin1Char('/') + key);
  auto mine = std::make_shared<Completion>();
  emptying_[key] = mine;
  if (previous) co_await previous->wait();
  store->emptyCache();  // a failure leaves files for the cache's own expiry
  store->dispose();
  if (emptying_[key] == mine) emptying_.erase(key);
  mine->complete();
}

void registerFrameStoreCleanup(AccountCleanup& cleanup, ProviderContainer& container) {
  cleanup.onForgetFiles([&container](QString userId) {
    return container.read(frameStoresProvider)->empty(BrivoFrameCacheManager::keyFor(userId));
  });
}

const Provider<FrameStores> frameStoresProvider([](Ref&) {
  return std::make_shared<FrameStores>(FrameStores::defaultRoot());
});
