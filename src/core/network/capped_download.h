#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <stdexcept>

#include "core/di/provider_container.h"
#include "core/utils/clock.h"

inline constexpr auto kDownloadRefusedText = "Couldn't open this file";
inline constexpr auto kDownloadTooLargeText = "Too large to open here";
inline constexpr int kMaxRedirects = 5;

// A download that timed out or lost its connection. It is not one of our own sentences, so a
// screen shows the general one.
class DownloadTransportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Fetches a plain link (no token, no headers of ours) with a byte cap and a time limit on the
// head and on every chunk. Throws DownloadRefused for a refused link or status, or a body over
// `most`, and DownloadTransportError for a time-out or a lost connection.
QCoro::Task<QByteArray> cappedDownload(QNetworkAccessManager& http, Clock& clock, QUrl link,
                                       qint64 most,
                                       Clock::Duration timeout = std::chrono::seconds(30));

// A reply of a capped fetch: its status, the type its server declared, and the body of a 200.
struct CappedReply {
  int status = 0;
  QString contentType;
  QByteArray body;
};
// The capped download for a caller that tells the statuses apart and reads the declared type: a
// status other than 200 is answered (its body is not read) instead of refused; the link, the cap
// and the time limits are those of cappedDownload.
QCoro::Task<CappedReply> cappedFetch(QNetworkAccessManager& http, Clock& clock, QUrl link,
                                     qint64 most,
                                     Clock::Duration timeout = std::chrono::seconds(30));

// The capped download as features call it; tests may bind any fetch in its place.
class CappedDownload {
 public:
  using Fetch =
      std::function<QCoro::Task<QByteArray>(QUrl link, qint64 most, Clock::Duration timeout)>;
  static constexpr Clock::Duration kDefaultTimeout = std::chrono::seconds(30);

  explicit CappedDownload(Fetch fetch) : fetch_(std::move(fetch)) {}
  QCoro::Task<QByteArray> operator()(QUrl link, qint64 most,
                                     Clock::Duration timeout = kDefaultTimeout) const {
    return fetch_(std::move(link), most, timeout);
  }

 private:
  Fetch fetch_;
};

extern const Provider<CappedDownload> cappedDownloadProvider;

// The capped fetch as features call it; tests may bind any fetch in its place.
using CappedFetch =
    std::function<QCoro::Task<CappedReply>(QUrl link, qint64 most, Clock::Duration timeout)>;
extern const Provider<CappedFetch> cappedFetchProvider;
