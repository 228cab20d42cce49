/*
 * Downloads a link into memory under a size cap, checking each address on the way. cappedFetch
 * follows redirects itself, then reads the body piece by piece and returns status, content type
 * and body. cappedDownload builds on it and accepts only a 200. The two providers bind these
 * functions to the application's HTTP client and clock.
 */
#include "core/network/capped_download.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include "core/di/core_providers.h"
#include "core/errors/app_exception.h"
#include "core/network/network_providers.h"
#include "core/network/reply_wait.h"
#include "core/network/url_policy.h"

// The client and clock are held by reference across the waits, so both must outlive the task.
QCoro::Task<QByteArray> cappedDownload(QNetworkAccessManager& http, Clock& clock, QUrl link,
                                       qint64 most, Clock::Duration timeout) {
  CappedReply reply = co_await cappedFetch(http, clock, std::move(link), most, timeout);
  if (reply.status != 200) throw DownloadRefused(QString::fromUtf8(kDownloadRefusedText));
  QByteArray body = std::move(reply.body);
  co_return body;
}

QCoro::Task<CappedReply> cappedFetch(QNetworkAccessManager& http, Clock& clock, QUrl link,
                                     qint64 most, Clock::Duration timeout) {
  OwnedReply reply;
  QNetworkReply* raw = nullptr;
  QVariant status;
  // Redirects are followed here, so that every hop passes the same address rules as the link.
  for (int hop = 0;; ++hop) {
    // Hop 0 is the link itself, so exactly kMaxRedirects redirects are followed and the next one
    // is refused before it is requested.
    if (!isOutsideFetchAllowed(link) || hop > kMaxRedirects)
      throw DownloadRefused(QString::fromUtf8(kDownloadRefusedText));
    QNetworkRequest request(link);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // This replaces the previous hop's reply, so raw has to be taken anew right after it.
    reply.reset(http.get(request));
    raw = reply.get();
    if (!co_await waitForReply(raw, clock, timeout, [raw] { return replyHeadArrived(raw); }))
      throw DownloadTransportError("timed out waiting for the reply");
    status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means that no HTTP answer came, which is a transport error and not a refusal.
    if (!status.isValid()) throw DownloadTransportError(raw->errorString().toStdString());
    const QUrl target = raw->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    // A 3xx without a target ends the loop as well and is returned as an ordinary answer with its
    // status.
    if (status.toInt() < 300 || status.toInt() >= 400 || target.isEmpty()) break;
    link = link.resolved(target);
  }

  CappedReply answer;
  answer.status = status.toInt();
  answer.contentType = raw->header(QNetworkRequest::ContentTypeHeader).toString();
  // Other statuses are returned with an empty body, leaving the caller to judge them.
  if (answer.status != 200) co_return answer;
  const QVariant declared = raw->header(QNetworkRequest::ContentLengthHeader);
  // A missing length counts as 0 and passes; the loop below then enforces the cap on what really
  // arrives.
  const qint64 length = declared.isValid() ? declared.toLongLong() : 0;
  if (length > most) throw DownloadRefused(QString::fromUtf8(kDownloadRefusedText));

  QByteArray body;
  // Each pass drains what has arrived before it tests for the end, so the last piece is not lost.
  // With a cap of 100, pieces of 60 and 50 bytes make 110 and are refused at the second. The
  // timeout starts afresh for each wait, so it limits silence and not the whole download.
  for (;;) {
    body.append(raw->readAll());
    if (body.size() > most) throw DownloadRefused(QString::fromUtf8(kDownloadTooLargeText));
    if (raw->isFinished()) break;
    if (!co_await waitForReply(raw, clock, timeout,
                               [raw] { return raw->bytesAvailable() > 0 || raw->isFinished(); }))
      throw DownloadTransportError("timed out reading the reply");
  }
  // A connection that breaks off also finishes the reply, so without this test a partial body
  // would pass as complete.
  if (raw->error() != QNetworkReply::NoError)
    throw DownloadTransportError(raw->errorString().toStdString());
  answer.body = std::move(body);
  co_return answer;
}

const Provider<CappedDownload> cappedDownloadProvider([](Ref& ref) {
  auto http = ref.watch(httpClientProvider);
  auto clock = ref.watch(clockProvider);
  // The function holds both shared pointers, and the task it starts only borrows from them, so
  // keep the function until the task is done.
  return CappedDownload([http, clock](QUrl link, qint64 most, Clock::Duration timeout) {
    return cappedDownload(*http, *clock, std::move(link), most, timeout);
  });
});

const Provider<CappedFetch> cappedFetchProvider([](Ref& ref) {
  auto http = ref.watch(httpClientProvider);
  auto clock = ref.watch(clockProvider);
  return std::make_shared<CappedFetch>(
      [http, clock](QUrl link, qint64 most, Clock::Duration timeout) {
        return cappedFetch(*http, *clock, std::move(link), most, timeout);
      });
});
