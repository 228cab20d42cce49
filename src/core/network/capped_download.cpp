#include "core/network/capped_download.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include "core/network/api_exception.h"
#include "core/network/network_providers.h"
#include "core/network/reply_wait.h"
#include "core/network/url_policy.h"
#include "core/utils/core_providers.h"

QCoro::Task<QByteArray> cappedDownload(QNetworkAccessManager& http, Clock& clock, QUrl link,
                                       qint64 most, Clock::Duration timeout) {
  if (!isFetchAllowed(link)) throw DownloadRefused(QString::fromUtf8(kDownloadRefusedText));

  QNetworkRequest request(link);
  // Every hop of a redirect must pass the same address rules as the link itself.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::UserVerifiedRedirectPolicy);
  OwnedReply reply(http.get(request));
  QNetworkReply* raw = reply.get();
  QObject::connect(raw, &QNetworkReply::redirected, raw, [raw](const QUrl& target) {
    if (isFetchAllowed(target))
      emit raw->redirectAllowed();
    else
      raw->abort();
  });

  if (!co_await waitForReply(raw, clock, timeout, [raw] { return replyHeadArrived(raw); }))
    throw DownloadTransportError("timed out waiting for the reply");
  const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) throw DownloadTransportError(raw->errorString().toStdString());

  const QVariant declared = raw->header(QNetworkRequest::ContentLengthHeader);
  const qint64 length = declared.isValid() ? declared.toLongLong() : 0;
  if (status.toInt() != 200 || length > most)
    throw DownloadRefused(QString::fromUtf8(kDownloadRefusedText));

  QByteArray body;
  for (;;) {
    body.append(raw->readAll());
    if (body.size() > most) throw DownloadRefused(QString::fromUtf8(kDownloadTooLargeText));
    if (raw->isFinished()) break;
    if (!co_await waitForReply(raw, clock, timeout,
                               [raw] { return raw->bytesAvailable() > 0 || raw->isFinished(); }))
      throw DownloadTransportError("timed out reading the reply");
  }
  if (raw->error() != QNetworkReply::NoError)
    throw DownloadTransportError(raw->errorString().toStdString());
  co_return body;
}

const Provider<CappedDownload> cappedDownloadProvider([](Ref& ref) {
  auto http = ref.watch(httpClientProvider);
  auto clock = ref.watch(clockProvider);
  return CappedDownload([http, clock](QUrl link, qint64 most, Clock::Duration timeout) {
    return cappedDownload(*http, *clock, std::move(link), most, timeout);
  });
});
