#include "platform/firebase/rest_request.h"

#include <qcoro/qcorosignal.h>

#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

#include "core/errors/app_exception.h"
#include "core/network/url_policy.h"

namespace {

// Identity answers are a few kilobytes; anything far larger is not one.
constexpr qint64 kBodyCap = 1024 * 1024;

class Wakeup : public QObject {
  Q_OBJECT
 signals:
  void wake();
};

struct ReplyDeleter {
  void operator()(QNetworkReply* reply) const {
    if (!reply) return;
    if (!reply->isFinished()) reply->abort();
    reply->deleteLater();
  }
};

NetworkException unreachable(const QString& cause) {
  return NetworkException(QString::fromUtf8(kUnreachableText), cause);
}

}  // namespace

QCoro::Task<RestReply> postRequest(QNetworkAccessManager& http, Clock& clock, QUrl url,
                                   QByteArray contentType, QByteArray body,
                                   Clock::Duration deadline) {
  if (!isFetchAllowed(url)) throw unreachable(QStringLiteral("address refused"));
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
  request.setRawHeader("Accept", "application/json");
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  std::unique_ptr<QNetworkReply, ReplyDeleter> reply(http.post(request, body));

  Wakeup wakeup;
  bool timedOut = false;
  bool oversized = false;
  auto timer = clock.singleShot(deadline, [&] {
    timedOut = true;
    emit wakeup.wake();
  });
  QObject::connect(reply.get(), &QNetworkReply::finished, &wakeup, &Wakeup::wake);
  QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &wakeup,
                   [&](qint64 received, qint64) {
                     if (received <= kBodyCap) return;
                     oversized = true;
                     emit wakeup.wake();
                   });
  while (!reply->isFinished() && !timedOut && !oversized) co_await qCoro(&wakeup, &Wakeup::wake);
  timer.cancel();
  if (oversized) throw unreachable(QStringLiteral("answer too large"));
  if (timedOut && !reply->isFinished()) throw unreachable(QStringLiteral("timed out"));

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) throw unreachable(reply->errorString());
  RestReply answer{status.toInt(), reply->readAll()};
  co_return answer;
}

#include "rest_request.moc"

QByteArray formEncode(const QList<QPair<QString, QString>>& fields) {
  QByteArray out;
  for (const auto& [key, value] : fields) {
    if (!out.isEmpty()) out += '&';
    out += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
  }
  return out;
}
