#pragma once

#include <qcoro/qcorotask.h>

#include <QNetworkReply>
#include <QPointer>
#include <functional>
#include <stdexcept>

#include "core/utils/clock.h"

// The reply went away while we waited for it: its HTTP client was destroyed (the application is
// closing). Nothing of the request may be touched after this.
class ReplyClosed : public std::runtime_error {
 public:
  ReplyClosed() : std::runtime_error("the connection was closed") {}
};

// Waits until ready() holds, checking again whenever the reply has news (head, bytes, end).
// False when `limit` passes first; throws ReplyClosed when the reply is destroyed meanwhile.
QCoro::Task<bool> waitForReply(QNetworkReply* reply, Clock& clock, Clock::Duration limit,
                               std::function<bool()> ready);

// The reply's final status line (or its end) has arrived.
bool replyHeadArrived(const QNetworkReply* reply);

// A reply we read and then close: aborted when still running, deleted once control is back in
// the event loop. It knows when its HTTP client destroyed the reply first.
class OwnedReply {
 public:
  OwnedReply() = default;
  explicit OwnedReply(QNetworkReply* reply) : reply_(reply) {}
  OwnedReply(OwnedReply&& other) noexcept : reply_(std::exchange(other.reply_, nullptr)) {}
  OwnedReply& operator=(OwnedReply&& other) noexcept {
    if (this != &other) reset(std::exchange(other.reply_, nullptr));
    return *this;
  }
  OwnedReply(const OwnedReply&) = delete;
  OwnedReply& operator=(const OwnedReply&) = delete;
  ~OwnedReply() { reset(); }

  QNetworkReply* get() const { return reply_.data(); }
  QNetworkReply* operator->() const { return reply_.data(); }
  explicit operator bool() const { return !reply_.isNull(); }
  void reset(QNetworkReply* next = nullptr) {
    if (QNetworkReply* current = reply_.data()) {
      if (!current->isFinished()) current->abort();
      current->deleteLater();
    }
    reply_ = next;
  }

 private:
  QPointer<QNetworkReply> reply_;
};
