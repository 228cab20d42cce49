/*
 * Keeps downloaded files on disk and limits their age and number. getFile answers from cachedFile
 * when it can; otherwise it fetches, writes the body, stamps it with the store's clock and hands
 * the path to keep(), which prunes. kept_ and byAge_ hold the same files in two orders and must
 * change together, but only the disk decides whether a file is cached.
 */
#include "core/network/file_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr QFile::Permissions kPrivateFolder =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kPrivateFile = QFile::ReadOwner | QFile::WriteOwner;

// Makes the folder (and the store root above it) readable by this user only: stored pictures
// can show bank and payment pages.
bool makePrivateFolder(const QString& folder) {
  if (!QDir().mkpath(folder)) return false;
  QFile::setPermissions(folder, kPrivateFolder);
  QFile::setPermissions(QFileInfo(folder).absolutePath(), kPrivateFolder);
  return true;
}

}  // namespace

QCoro::Task<FetchedFile> NoFetchFileFetcher::get(QUrl, Headers) {
  throw std::logic_error("a store being emptied fetches nothing");
  // Not reached, but it makes this a coroutine, so the throw is held in the task until it is
  // awaited.
  co_return {};
}

FileStore::FileStore(QString key, QString folder, FileStoreRules rules,
                     std::shared_ptr<FileFetcher> fetcher, std::shared_ptr<Clock> clock)
    : key_(std::move(key)),
      folder_(std::move(folder)),
      rules_(rules),
      fetcher_(std::move(fetcher)),
      clock_(std::move(clock)) {}

QString FileStore::fileFor(const QString& address) const {
  return folder_ + QLatin1Char('/') +
         QString::fromLatin1(
             QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool FileStore::stale(const QDateTime& modified) const {
  return modified.msecsTo(clock_->now()) >= std::chrono::milliseconds(rules_.keepFor).count();
}

std::optional<QString> FileStore::cachedFile(const QString& address) const {
  const QString path = fileFor(address);
  const QFileInfo info(path);
  if (!info.exists() || stale(info.lastModified())) return std::nullopt;
  return path;
}

QCoro::Task<QString> FileStore::getFile(QString address) {
  if (const auto kept = cachedFile(address)) co_return *kept;
  // The coroutine's own share keeps the fetcher alive while suspended. Members are read again
  // afterwards, so the caller must hold the store until the task ends.
  auto fetcher = fetcher_;
  const FetchedFile reply = co_await fetcher->get(QUrl(address), {});
  if (reply.status != 200)
    throw FileFetchFailed("the download answered " + std::to_string(reply.status));
  if (!makePrivateFolder(folder_)) throw FileFetchFailed("the store has no folder");
  const QString path = fileFor(address);
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) throw FileFetchFailed("the file could not be kept");
  out.setPermissions(kPrivateFile);
  out.write(reply.body);
  // QSaveFile remembers a failed write, so commit() reports that too and leaves an earlier file at
  // the path untouched.
  if (!out.commit()) throw FileFetchFailed("the file could not be kept");
  QFile::setPermissions(path, kPrivateFile);
  QFile file(path);
  // Ages are read on the clock, so the file is stamped with the clock's "now".
  const QDateTime now = clock_->now();
  // setFileTime needs an open file; WriteOnly alone would truncate it.
  if (file.open(QIODevice::ReadWrite)) {
    file.setFileTime(now, QFileDevice::FileModificationTime);
    file.close();
  }
  keep(path, now);
  co_return path;
}

void FileStore::forget(const QString& path) {
  const auto it = kept_.find(path);
  if (it == kept_.end()) return;
  // The set is keyed by time and path, so the time must be read from kept_ before that entry goes.
  byAge_.erase({it->second, path});
  kept_.erase(it);
}

void FileStore::keep(const QString& path, const QDateTime& modified) {
  if (!listed_) {
    // Once: what earlier runs left in the folder, the file just written among them.
    listed_ = true;
    for (const QFileInfo& info : QDir(folder_).entryInfoList(QDir::Files)) {
      kept_[info.absoluteFilePath()] = info.lastModified();
      byAge_.insert({info.lastModified(), info.absoluteFilePath()});
    }
  }
  const QString absolute = QFileInfo(path).absoluteFilePath();
  // The first listing already holds the new file under its disk time; without this it could sit in
  // byAge_ twice.
  forget(absolute);
  kept_[absolute] = modified;
  byAge_.insert({modified, absolute});
  // With maxFiles 3 and four fresh files, the oldest goes and the loop stops. Stale files go even
  // when the count fits.
  while (!byAge_.empty() &&
         (std::ssize(byAge_) > rules_.maxFiles || stale(byAge_.begin()->first))) {
    // Copied, because forget() destroys the set entry it comes from.
    const QString oldest = byAge_.begin()->second;
    QFile::remove(oldest);
    forget(oldest);
  }
}

bool FileStore::emptyCache() {
  // Listed again at the next download.
  listed_ = false;
  kept_.clear();
  byAge_.clear();
  QDir dir(folder_);
  return !dir.exists() || dir.removeRecursively();
}
