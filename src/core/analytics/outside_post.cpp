/*
 * Makes one JSON POST and waits for it as a coroutine, racing the reply against a timer, the loss
 * of the reply object and a size cap. All of these meet in one local wake signal, and the loop
 * rechecks the real state after each wake, so the signal need not say what caused it. The checks
 * after the loop then sort out which case ended the wait.
 */
#include "core/analytics/outside_post.h"

#include <qcoro/qcorosignal.h>

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include "core/errors/app_exception.h"
#include "core/network/url_policy.h"

namespace {

// These endpoints answer with small JSON documents; anything larger is not one of them.
constexpr qint64 kMaxReplyBytes = 1 << 20;

class Wakeup : public QObject {
  Q_OBJECT
 signals:
  void wake();
};

NetworkException failure(const char* text, const QString& cause) {
  return NetworkException(QString::fromUtf8(text), cause);
}

// Qt's error texts may quote the address, whose query can hold a key: keep only its path.
QString withoutQuery(QString cause, const QUrl& url) {
  const QString bare = url.toString(QUrl::RemoveQuery);
  cause.replace(url.toString(QUrl::FullyEncoded), bare);
  cause.replace(url.toString(), bare);
  return cause;
}

}  // namespace

QCoro::Task<OutsideReply> postJsonOutside(QNetworkAccessManager& http, std::shared_ptr<Clock> clock,
                                          QUrl url, QByteArray body, Clock::Duration timeout) {
  if (!isFetchAllowed(url)) throw failure(kUnreachableText, QStringLiteral("address refused"));

  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  QPointer<QNetworkReply> reply = http.post(request, body);

  Wakeup wakeup;
  bool timedOut = false;
  auto timer = clock->singleShot(timeout, [&] {
    timedOut = true;
    emit wakeup.wake();
  });
  QObject::connect(reply, &QNetworkReply::finished, &wakeup, &Wakeup::wake);
  QObject::connect(reply, &QNetworkReply::readyRead, &wakeup, &Wakeup::wake);
  // The manager may go (and take its replies with it) while we wait.
  QObject::connect(reply, &QObject::destroyed, &wakeup, &Wakeup::wake);
  // Nothing is read before the end, so the unread bytes are the whole body so far: 1,048,576 still
  // pass, one more ends the wait.
  auto tooLarge = [&] { return reply && reply->bytesAvailable() > kMaxReplyBytes; };
  while (reply && !reply->isFinished() && !timedOut && !tooLarge())
    co_await qCoro(&wakeup, &Wakeup::wake);

  auto discard = [&] {
    if (!reply) return;
    // Unhooked first, because abort() itself makes the reply emit finished.
    reply->disconnect(&wakeup);
    if (!reply->isFinished()) reply->abort();
    reply->deleteLater();
  };
  if (!reply) throw failure(kUnreachableText, QStringLiteral("cancelled"));
  // A reply that finished just as the timer fired still counts as an answer.
  if (timedOut && !reply->isFinished()) {
    discard();
    throw failure(kTimeoutText, QStringLiteral("timed out"));
  }
  if (tooLarge()) {
    discard();
    throw failure(kUnreachableText, QStringLiteral("reply too large"));
  }
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // No status means no HTTP answer came at all; a 404 or 500 has one and goes back to the caller.
  if (!status.isValid()) {
    const QString cause = withoutQuery(reply->errorString(), url);
    discard();
    throw failure(kUnreachableText, cause);
  }
  OutsideReply answer{status.toInt(), reply->readAll()};
  discard();
  co_return answer;
}

#include "outside_post.moc"
