#include "features/browser/data/frame_cache_manager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include "core/network/reply_wait.h"
#include "core/network/url_policy.h"

namespace {

constexpr QFile::Permissions kPrivateFolder =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kPrivateFile = QFile::ReadOwner | QFile::WriteOwner;

bool sameOrigin(const QUrl& a, const QUrl& b) {
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
             b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// Makes the folder (and the store root above it) readable by this user only: frames can show
// bank and payment pages.
bool makePrivateFolder(const QString& folder) {
  if (!QDir().mkpath(folder)) return false;
  QFile::setPermissions(folder, kPrivateFolder);
  QFile::setPermissions(QFileInfo(folder).absolutePath(), kPrivateFolder);
  return true;
}

}  // namespace

AuthedFrameFileService::AuthedFrameFileService(std::shared_ptr<QNetworkAccessManager> http,
                                               TokenReader tokens, QUrl serviceBase,
                                               std::shared_ptr<Clock> clock)
    : http_(std::move(http)),
      tokens_(std::move(tokens)),
      serviceBase_(std::move(serviceBase)),
      clock_(std::move(clock)) {}

QCoro::Task<std::optional<QString>> AuthedFrameFileService::readToken(bool force) {
  try {
    co_return co_await tokens_(force);
  } catch (const std::exception&) {
    // An unreadable token downloads without one; the service then answers 401.
    co_return std::nullopt;
  }
}

QCoro::Task<FrameFileResponse> AuthedFrameFileService::get(QUrl address, Headers headers) {
  const std::optional<QString> token = co_await readToken(false);
  FrameFileResponse reply = co_await send(address, headers, token);
  if (reply.status == 401 && token && !token->isEmpty()) {
    const std::optional<QString> fresh = co_await readToken(true);
    if (fresh && !fresh->isEmpty() && *fresh != *token)
      co_return co_await send(std::move(address), std::move(headers), fresh);
  }
  co_return reply;
}

QCoro::Task<FrameFileResponse> AuthedFrameFileService::send(QUrl address, Headers headers,
                                                            std::optional<QString> token) {
  OwnedReply reply;
  QNetworkReply* raw = nullptr;
  int status = 0;
  // Redirects are followed here: each hop passes the address rules, and the token goes only to
  // the service's own origin.
  for (int hop = 0;; ++hop) {
    if (!isFetchAllowed(address) || hop > kMaxRedirects)
      throw FrameDownloadFailed("frame address refused");
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    request.setRawHeader("Accept", "image/webp,image/jpeg,image/*");
    if (token && !token->isEmpty() && sameOrigin(address, serviceBase_))
      request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    reply.reset(http_->get(request));
    raw = reply.get();
    if (!co_await waitForReply(raw, *clock_, kTimeout, [raw] { return replyHeadArrived(raw); }))
      throw FrameDownloadFailed("timed out waiting for the frame");
    const QVariant code = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!code.isValid()) throw FrameDownloadFailed("the frame download failed");
    status = code.toInt();
    const QUrl target = raw->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (status < 300 || status >= 400 || target.isEmpty()) break;
    address = address.resolved(target);
  }
  FrameFileResponse out{status, {}};
  if (status != 200) co_return out;  // the body of a refusal is not kept
  for (;;) {
    out.body.append(raw->readAll());
    if (out.body.size() > kMaxBytes) throw FrameDownloadFailed("the frame is too large");
    if (raw->isFinished()) break;
    if (!co_await waitForReply(raw, *clock_, kTimeout,
                               [raw] { return raw->bytesAvailable() > 0 || raw->isFinished(); }))
      throw FrameDownloadFailed("timed out reading the frame");
  }
  if (raw->error() != QNetworkReply::NoError) throw FrameDownloadFailed("the frame was cut off");
  co_return out;
}

QCoro::Task<FrameFileResponse> NoFetchFileService::get(QUrl, Headers) {
  throw std::logic_error("a store being emptied fetches nothing");
  co_return {};
}

BrivoFrameCacheManager::BrivoFrameCacheManager(QString key, QString folder,
                                               std::shared_ptr<FrameFileService> files,
                                               std::shared_ptr<Clock> clock)
    : key_(std::move(key)),
      folder_(std::move(folder)),
      files_(std::move(files)),
      clock_(std::move(clock)) {}

QString BrivoFrameCacheManager::keyFor(const std::optional<QString>& userId) {
  if (!userId || userId->isEmpty()) return QStringLiteral("brivo_frames_signed_out");
  const QByteArray digest =
      QCryptographicHash::hash(userId->toUtf8(), QCryptographicHash::Sha256).toHex();
  return QStringLiteral("brivo_frames_") + QString::fromLatin1(digest.left(16));
}

QString BrivoFrameCacheManager::fileFor(const QString& address) const {
  return folder_ + QLatin1Char('/') +
         QString::fromLatin1(
             QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::optional<QString> BrivoFrameCacheManager::cachedFile(const QString& address) const {
  const QString path = fileFor(address);
  const QFileInfo info(path);
  if (!info.exists()) return std::nullopt;
  const qint64 age = info.lastModified().msecsTo(clock_->now());
  if (age >= std::chrono::milliseconds(kStalePeriod).count()) return std::nullopt;
  return path;
}

QCoro::Task<QString> BrivoFrameCacheManager::getFile(QString address) {
  if (const auto kept = cachedFile(address)) co_return *kept;
  auto files = files_;
  const FrameFileResponse reply = co_await files->get(QUrl(address), {});
  if (reply.status != 200)
    throw FrameDownloadFailed("the frame download answered " + std::to_string(reply.status));
  if (!makePrivateFolder(folder_)) throw FrameDownloadFailed("the frame store has no folder");
  const QString path = fileFor(address);
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) throw FrameDownloadFailed("the frame could not be kept");
  out.setPermissions(kPrivateFile);
  out.write(reply.body);
  if (!out.commit()) throw FrameDownloadFailed("the frame could not be kept");
  QFile::setPermissions(path, kPrivateFile);
  QFile file(path);
  if (file.open(QIODevice::ReadWrite)) {
    file.setFileTime(clock_->now(), QFileDevice::FileModificationTime);
    file.close();
  }
  keepWithinLimit();
  co_return path;
}

void BrivoFrameCacheManager::keepWithinLimit() {
  QDir dir(folder_);
  const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Time);  // newest first
  const QDateTime now = clock_->now();
  for (qsizetype i = 0; i < files.size(); ++i) {
    const bool stale =
        files[i].lastModified().msecsTo(now) >= std::chrono::milliseconds(kStalePeriod).count();
    if (i >= kMaxFiles || stale) QFile::remove(files[i].absoluteFilePath());
  }
}

bool BrivoFrameCacheManager::emptyCache() {
  QDir dir(folder_);
  return !dir.exists() || dir.removeRecursively();
}
