#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

#include "core/network/api_client.h"
#include "core/utils/clock.h"

// One reply of a file download, whatever its status.
struct FetchedFile {
  int status = 0;
  QByteArray body;
};

// Fetches the files a store is missing.
class FileFetcher {
 public:
  virtual ~FileFetcher() = default;
  virtual QCoro::Task<FetchedFile> get(QUrl address, Headers headers) = 0;
};

// Backs a store opened only to be emptied.
class NoFetchFileFetcher final : public FileFetcher {
 public:
  QCoro::Task<FetchedFile> get(QUrl address, Headers headers) override;
};

// A file could not be fetched or kept; whatever was shown before stays.
class FileFetchFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How long a store keeps a file and how many it keeps.
struct FileStoreRules {
  std::chrono::seconds keepFor;
  int maxFiles = 0;
};

// A private folder of downloaded files (pictures, mostly), each named after a digest of its
// address so no text from outside steers a path. A file older than the rules allow counts as
// missing and is fetched again; after each download the oldest files beyond the count go. The
// folder is listed once, at the first download; after that the store keeps its own list, so a
// download costs no listing of the folder.
class FileStore {
 public:
  FileStore(QString key, QString folder, FileStoreRules rules, std::shared_ptr<FileFetcher> fetcher,
            std::shared_ptr<Clock> clock);
  virtual ~FileStore() = default;

  // The path of the file at the address, downloaded when missing or stale. Throws
  // FileFetchFailed for a reply other than 200 or a file that could not be written; the
  // fetcher's own failures pass through.
  QCoro::Task<QString> getFile(QString address);
  // The path of a fresh file already kept for the address, without fetching.
  std::optional<QString> cachedFile(const QString& address) const;
  // Deletes every kept file; true when none is left.
  bool emptyCache();
  void dispose() { disposed_ = true; }
  bool disposed() const { return disposed_; }

  const QString& key() const { return key_; }
  const QString& folder() const { return folder_; }
  const FileStoreRules& rules() const { return rules_; }

 private:
  QString fileFor(const QString& address) const;
  bool stale(const QDateTime& modified) const;
  // Adds the file just written to the list of kept files, then deletes the stale ones and the
  // oldest beyond the count.
  void keep(const QString& path, const QDateTime& modified);
  void forget(const QString& path);

  QString key_;
  QString folder_;
  FileStoreRules rules_;
  std::shared_ptr<FileFetcher> fetcher_;
  std::shared_ptr<Clock> clock_;
  bool disposed_ = false;
  // The kept files by path, and the same by age, oldest first; listed from the folder at the
  // first download.
  bool listed_ = false;
  std::map<QString, QDateTime> kept_;
  std::set<std::pair<QDateTime, QString>> byAge_;
};
