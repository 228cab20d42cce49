/*
 * Opens picture stores by name under one root and wires each to a capped, https-only download.
 * FileStore calls CappedFileFetcher when a picture is missing or stale, and the fetcher's errors
 * travel back through getFile. Account cleanup deletes the whole root rather than going store by
 * store.
 */
#include "core/network/image_stores.h"

#include <QDir>
#include <QStandardPaths>

#include "core/auth/account_cleanup.h"
#include "core/di/core_providers.h"

QCoro::Task<FetchedFile> CappedFileFetcher::get(QUrl address, Headers) {
  if (address.scheme() != QLatin1String("https") || address.host().isEmpty())
    throw FileFetchFailed("only https pictures are fetched");
  auto download = download_;
  // Awaited into a local first: GCC frees a result awaited inside a braced initialiser early.
  QByteArray body = co_await download(std::move(address), most_, timeout_);
  // A refused status throws inside the download, so a body that comes back is reported as 200.
  FetchedFile file{200, std::move(body)};
  co_return file;
}

ImageStores::ImageStores(QString root, CappedDownload download, std::shared_ptr<Clock> clock)
    : root_(std::move(root)), download_(std::move(download)), clock_(std::move(clock)) {}

QString ImageStores::defaultRoot() {
  return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
         QStringLiteral("/images");
}

std::shared_ptr<FileStore> ImageStores::store(const QString& name, FileStoreRules rules,
                                              qint64 most, Clock::Duration timeout) {
  // A new name gets an empty slot, filled through this reference. For a known name the rules, cap
  // and timeout passed in are ignored.
  auto& slot = open_[name];
  if (!slot)
    slot = std::make_shared<FileStore>(
        name, root_ + QLatin1Char('/') + name, rules,
        std::make_shared<CappedFileFetcher>(download_, most, timeout), clock_);
  return slot;
}

bool ImageStores::emptyAll() {
  // Removing the root also covers folders of stores not opened in this run.
  QDir dir(root_);
  return !dir.exists() || dir.removeRecursively();
}

const Provider<QString> imageStoreRootProvider([](Ref&) {
  return std::make_shared<QString>(ImageStores::defaultRoot());
});

const Provider<ImageStores> imageStoresProvider([](Ref& ref) {
  return std::make_shared<ImageStores>(*ref.watch(imageStoreRootProvider),
                                       *ref.watch(cappedDownloadProvider),
                                       ref.watch(clockProvider));
});

namespace {
QCoro::Task<> emptyImageStores(std::shared_ptr<ImageStores> stores) {
  stores->emptyAll();  // a failure leaves files for each store's own expiry
  co_return;
}
}  // namespace

void registerImageStoreCleanup(AccountCleanup& cleanup, ProviderContainer& container) {
  // The stores are looked up when the cleanup runs, so the container must outlive this callback.
  cleanup.onForgetFiles(
      [&container](QString) { return emptyImageStores(container.read(imageStoresProvider)); });
}
