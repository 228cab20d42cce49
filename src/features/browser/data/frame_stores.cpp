/*
 * Keeps the registry of open frame stores and empties them by key. Opening records a store, and
 * emptying takes it out, waits for any recorded clearing of that key and then deletes the files.
 * Each clearing is represented by a Completion that later callers can wait on. Account cleanup
 * reaches the same path with the key derived from the user's id.
 */
#include "features/browser/data/frame_stores.h"

#include <qcoro/qcorosignal.h>

#include <QDir>
#include <QStandardPaths>

#include "core/auth/account_cleanup.h"
#include "core/di/core_providers.h"

namespace {

FrameStores::Builder folderBuilder(QString root, std::shared_ptr<Clock> clock) {
  return [root = std::move(root), clock = std::move(clock)](
             const QString& key, std::shared_ptr<FrameFileService> files) {
    return std::make_shared<BrivoFrameCacheManager>(key, root + QLatin1Char('/') + key,
                                                    std::move(files), clock);
  };
}

}  // namespace

const Provider<FrameStores::Builder> frameCacheBuilderProvider([](Ref& ref) {
  return folderBuilder(FrameStores::defaultRoot(), ref.watch(clockProvider));
});

const Provider<FrameStores> frameStoresProvider([](Ref& ref) {
  return std::make_shared<FrameStores>(*ref.watch(frameCacheBuilderProvider));
});

// Returns at once if already complete, so a waiter that comes after the signal does not hang.
QCoro::Task<> Completion::wait() {
  while (!done_) co_await qCoro(this, &Completion::completed);
}

FrameStores::FrameStores(QString root)
    : builder_(folderBuilder(std::move(root), std::make_shared<SystemClock>())) {}

QString FrameStores::defaultRoot() {
  return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
         QStringLiteral("/frames");
}

std::shared_ptr<BrivoFrameCacheManager> FrameStores::open(const QString& key,
                                                          std::shared_ptr<FrameFileService> files) {
  auto store = builder_(key, std::move(files));
  open_[key] = store;
  // The new store may write files, so the last clearing no longer covers this key and the next
  // call to empty must do its own.
  clearing_.erase(key);
  return store;
}

QCoro::Task<> FrameStores::empty(QString key) {
  std::shared_ptr<BrivoFrameCacheManager> store;
  if (auto it = open_.find(key); it != open_.end()) {
    store = it->second;
    // Removed before the first await, so a second call made meanwhile does not find the same
    // store.
    open_.erase(it);
  }
  std::shared_ptr<Completion> pending;
  // The key's last clearing, finished or not: a store not opened since needs no second one.
  if (auto it = clearing_.find(key); it != clearing_.end()) pending = it->second;
  if (!store && pending) {
    co_await pending->wait();
    co_return;
  }
  // Not open: a store over the key's folder only to delete it; it never fetches anything.
  if (!store) store = builder_(key, std::make_shared<NoFetchFileService>());
  auto mine = std::make_shared<Completion>();
  // Recorded before waiting for the earlier clearing, so a call that arrives during the wait
  // queues behind this one.
  clearing_[key] = mine;
  if (pending) co_await pending->wait();
  store->emptyCache();  // a failure leaves files for the store's own expiry
  store->dispose();
  // Comes last: it wakes the waiters, who take it that the files have been dealt with.
  mine->complete();
}

void registerFrameStoreCleanup(AccountCleanup& cleanup, ProviderContainer& container) {
  // The container is captured by reference and must outlive the cleanup's use of this callback.
  cleanup.onForgetFiles([&container](QString userId) {
    return container.read(frameStoresProvider)->empty(BrivoFrameCacheManager::keyFor(userId));
  });
}
