#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>
#include <QUrl>

#include "core/utils/clock.h"

// The answer of one request to an identity endpoint: any status, with its body.
struct RestReply {
  int status = 0;
  QByteArray body;
};

// POSTs one form or JSON body to an outside identity endpoint (Google's or Firebase's) without a
// bearer token and without following redirects. Transport failures, an answer that does not
// come within the deadline, a refused address and an oversized body raise NetworkException.
QCoro::Task<RestReply> postRequest(QNetworkAccessManager& http, Clock& clock, QUrl url,
                                   QByteArray contentType, QByteArray body,
                                   Clock::Duration deadline = std::chrono::seconds(30));

// A form-encoded body, fields in the given order. Unlike QUrlQuery it also encodes "+", which a
// form decoder would read as a space.
QByteArray formEncode(const QList<QPair<QString, QString>>& fields);
