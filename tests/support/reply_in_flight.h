#pragma once

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <algorithm>
#include <chrono>

#include "fake_service.h"
#include "run_until.h"

// Whether a request to `path` sent through `http` still waits for its reply. A test that lets a
// request go as its last step waits for this to turn false: a reply that comes after the test
// would find its waiting coroutine's client gone, and leave the coroutine behind.
inline bool replyInFlight(const QNetworkAccessManager& http, const QString& path) {
  const auto replies = http.findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly);
  return std::any_of(replies.begin(), replies.end(), [&path](const QNetworkReply* reply) {
    return reply->isRunning() && reply->url().path() == path;
  });
}

// How many requests sent through `http` still wait for their replies.
inline int repliesInFlight(const QNetworkAccessManager& http) {
  const auto replies = http.findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly);
  return int(std::count_if(replies.begin(), replies.end(),
                           [](const QNetworkReply* reply) { return reply->isRunning(); }));
}

// Whether a request sent through `http` still waits for its reply, beyond those the service holds
// back or streams on purpose.
inline bool repliesOwed(const FakeService& service, const QNetworkAccessManager& http) {
  return repliesInFlight(http) > service.lingering();
}

// Runs the event loop in rounds of `roundMs` until two rounds in a row bring no new request to the
// service and leave no reply owed to `http` (repliesOwed): the replies to requests already sent
// have arrived, however slow the machine. A reply that never comes stops the wait after a long
// real-time bound (the test's own checks then say what is missing).
inline void drainRequests(const FakeService& service, const QNetworkAccessManager& http,
                          int roundMs = 30) {
  QDeadlineTimer bound(std::chrono::seconds(30));
  size_t seen = service.requests().size();
  for (int quiet = 0; quiet < 2 && !bound.hasExpired();) {
    runUntil([] { return false; }, roundMs);
    const size_t now = service.requests().size();
    quiet = now == seen && !repliesOwed(service, http) ? quiet + 1 : 0;
    seen = now;
  }
}
