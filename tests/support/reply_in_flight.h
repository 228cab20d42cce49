#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <algorithm>

// Whether a request to `path` sent through `http` still waits for its reply. A test that lets a
// request go as its last step waits for this to turn false: a reply that comes after the test
// would find its waiting coroutine's client gone, and leave the coroutine behind.
inline bool replyInFlight(const QNetworkAccessManager& http, const QString& path) {
  const auto replies = http.findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly);
  return std::any_of(replies.begin(), replies.end(), [&path](const QNetworkReply* reply) {
    return reply->isRunning() && reply->url().path() == path;
  });
}
