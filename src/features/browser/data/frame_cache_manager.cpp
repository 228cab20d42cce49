/*
 * Downloads frame pictures with the user's token and names each user's frame store. A download
 * reads the token, sends the request and, on a 401, tries once more with a refreshed token. The
 * sending step follows redirects itself, waits for the reply's head and then collects the body
 * under a size limit. Refused addresses, timeouts and broken transfers are thrown, whereas an HTTP
 * refusal comes back as a status with an empty body.
 */
#include "features/browser/data/frame_cache_manager.h"

#include <QCryptographicHash>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "core/network/reply_wait.h"
#include "core/network/url_policy.h"

namespace {

bool sameOrigin(const QUrl& a, const QUrl& b) {
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
             b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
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
  // Address and headers are passed as copies because the retry below may need them again.
  FrameFileResponse reply = co_await send(address, headers, token);
  // Only a request that had a token is worth a refresh; without one the 401 goes straight back to
  // the caller.
  if (reply.status == 401 && token && !token->isEmpty()) {
    const std::optional<QString> fresh = co_await readToken(true);
    // A refresh that returns the same token would only earn the same 401, so the first reply is
    // returned instead.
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
    // Checked before every request, redirect targets included. Hop 0 is the original address, so
    // five redirects are followed and a sixth is refused.
    if (!isOutsideFetchAllowed(address) || hop > kMaxRedirects)
      throw FrameDownloadFailed("frame address refused");
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    request.setRawHeader("Accept", "image/webp,image/jpeg,image/*");
    // Decided anew for each hop: a redirect to another origin goes out without the token, and one
    // back to the service carries it again.
    if (token && !token->isEmpty() && sameOrigin(address, serviceBase_))
      request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    // Replaces the previous hop's reply, so the raw pointer has to be fetched again after it.
    reply.reset(http_->get(request));
    raw = reply.get();
    // Waits for the head only, so that the status can be judged before the body is read.
    if (!co_await waitForReply(raw, *clock_, kTimeout, [raw] { return replyHeadArrived(raw); }))
      throw FrameDownloadFailed("timed out waiting for the frame");
    const QVariant code = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status code means that no HTTP answer came, as after a connection error.
    if (!code.isValid()) throw FrameDownloadFailed("the frame download failed");
    status = code.toInt();
    const QUrl target = raw->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (status < 300 || status >= 400 || target.isEmpty()) break;
    // The target may be relative, so it is resolved against the address of the current hop.
    address = address.resolved(target);
  }
  FrameFileResponse out{status, {}};
  if (status != 200) co_return out;  // the body of a refusal is not kept
  for (;;) {
    out.body.append(raw->readAll());
    // Checked after every chunk, so an oversized body is given up while it is still arriving.
    if (out.body.size() > kMaxBytes) throw FrameDownloadFailed("the frame is too large");
    if (raw->isFinished()) break;
    // Each wait gets its own timeout: the limit applies to a pause in the data, not to the whole
    // download.
    if (!co_await waitForReply(raw, *clock_, kTimeout,
                               [raw] { return raw->bytesAvailable() > 0 || raw->isFinished(); }))
      throw FrameDownloadFailed("timed out reading the frame");
  }
  // A transfer that breaks midway also counts as finished; without this check a partial picture
  // would be returned as a whole one.
  if (raw->error() != QNetworkReply::NoError) throw FrameDownloadFailed("the frame was cut off");
  co_return out;
}

QString BrivoFrameCacheManager::keyFor(const std::optional<QString>& userId) {
  // This suffix is not hexadecimal, so it cannot equal the key of a user.
  if (!userId || userId->isEmpty()) return QStringLiteral("brivo_frames_signed_out");
  const QByteArray digest =
      QCryptographicHash::hash(userId->toUtf8(), QCryptographicHash::Sha256).toHex();
  return QStringLiteral("brivo_frames_") + QString::fromLatin1(digest.left(16));
}
