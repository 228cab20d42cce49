#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QUrl>
#include <memory>

#include "core/utils/clock.h"

struct OutsideReply {
  int status = 0;
  QByteArray body;
};

// Posts a JSON body to an endpoint outside the service (analytics ingestion, Remote Config):
// no bearer token and none of the service's own headers, only Content-Type. Any HTTP status is
// an answer; a refused address, a lost connection, a body over its cap or no reply within the
// time-out throws NetworkException.
QCoro::Task<OutsideReply> postJsonOutside(QNetworkAccessManager& http, std::shared_ptr<Clock> clock,
                                          QUrl url, QByteArray body, Clock::Duration timeout);
