#pragma once

#include <QString>
#include <map>
#include <memory>

#include "core/di/provider_container.h"
#include "core/network/capped_download.h"
#include "core/network/file_store.h"

class AccountCleanup;

// Fetches a plain https link through the capped download: no token, no headers of ours.
class CappedFileFetcher final : public FileFetcher {
 public:
  CappedFileFetcher(CappedDownload download, qint64 most,
                    Clock::Duration timeout = CappedDownload::kDefaultTimeout)
      : download_(std::move(download)), most_(most), timeout_(timeout) {}
  QCoro::Task<FetchedFile> get(QUrl address, Headers headers) override;

 private:
  CappedDownload download_;
  qint64 most_;
  Clock::Duration timeout_;
};

// The application's picture stores from plain links, one folder each under one root: a store
// is opened once per name and shared by every screen that shows its pictures.
class ImageStores {
 public:
  ImageStores(QString root, CappedDownload download, std::shared_ptr<Clock> clock);

  // The store of this name; files larger than `most` bytes are not fetched to their end, nor a
  // download that stalls past `timeout`. The first call for a name fixes its rules.
  std::shared_ptr<FileStore> store(const QString& name, FileStoreRules rules, qint64 most,
                                   Clock::Duration timeout = CappedDownload::kDefaultTimeout);
  // Deletes every store's files (a user leaving takes their pictures along).
  bool emptyAll();

  const QString& root() const { return root_; }
  // The user's cache folder for pictures.
  static QString defaultRoot();

 private:
  QString root_;
  CappedDownload download_;
  std::shared_ptr<Clock> clock_;
  std::map<QString, std::shared_ptr<FileStore>> open_;
};

// The folder under which the picture stores live.
extern const Provider<QString> imageStoreRootProvider;
extern const Provider<ImageStores> imageStoresProvider;

void registerImageStoreCleanup(AccountCleanup& cleanup, ProviderContainer& container);
