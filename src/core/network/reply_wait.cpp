/*
 * Waits on a network reply by testing the caller's condition again after each wake-up; reply
 * signals and a single time limit for the whole wait complete the same one-shot.
 */
#include "core/network/reply_wait.h"

#include <QNetworkRequest>

#include "core/utils/one_shot.h"

bool replyHeadArrived(const QNetworkReply* reply) {
  // A reply that fails before its head has no status, so its end counts too.
  return reply->isFinished() ||
         reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

QCoro::Task<bool> waitForReply(QNetworkReply* reply, Clock& clock, Clock::Duration limit,
                               std::function<bool()> ready) {
  QPointer<QNetworkReply> alive(reply);
  if (ready()) co_return true;
  auto timedOut = std::make_shared<bool>(false);
  auto current = std::make_shared<std::shared_ptr<OneShot>>(std::make_shared<OneShot>());
  auto timer = clock.singleShot(limit, [current, timedOut] {
    *timedOut = true;
    (*current)->complete();
  });
  while (!ready() && !*timedOut) {
    auto woken = *current;
    // Destroyed each round, which cuts that round's connections.
    QObject context;
    auto wake = [woken] { woken->complete(); };
    QObject::connect(reply, &QNetworkReply::readyRead, &context, wake);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &context, wake);
    QObject::connect(reply, &QNetworkReply::finished, &context, wake);
    QObject::connect(reply, &QObject::destroyed, &context, wake);
    co_await woken->wait();
    if (!alive) throw ReplyClosed();
    *current = std::make_shared<OneShot>();
  }
  // Asked once more, so a reply that became ready just as time ran out still counts.
  co_return ready();
}
