#pragma once

#include <qcoro/qcorotask.h>

#include <QNetworkReply>
#include <functional>

#include "core/utils/clock.h"

// Waits until ready() holds, checking again whenever the reply has news (head, bytes, end).
// False when `limit` passes first. The reply must outlive the wait.
QCoro::Task<bool> waitForReply(QNetworkReply* reply, Clock& clock, Clock::Duration limit,
                               std::function<bool()> ready);

// The reply's final status line (or its end) has arrived.
bool replyHeadArrived(const QNetworkReply* reply);

// Closes a reply we no longer read: aborted when still running, deleted once control is back in
// the event loop.
struct ReplyCloser {
  void operator()(QNetworkReply* reply) const {
    if (!reply) return;
    if (!reply->isFinished()) reply->abort();
    reply->deleteLater();
  }
};
using OwnedReply = std::unique_ptr<QNetworkReply, ReplyCloser>;
