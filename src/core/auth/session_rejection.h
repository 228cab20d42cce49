#pragma once

#include <QObject>

#include "core/di/provider_container.h"

// Why the service refused the signed-in user.
enum class SessionRejection { unauthorized, waitlisted, disabled };

// The broadcast of session rejections, one per container. It has no memory: a listener hears
// only what is reported after it connected, delivered from the event loop in the order made.
class SessionRejections : public QObject {
  Q_OBJECT
 public:
  void report(SessionRejection rejection);
  void close() { closed_ = true; }
  bool isClosed() const { return closed_; }

 signals:
  void rejected(SessionRejection rejection);

 private:
  bool closed_ = false;
};

extern const Provider<SessionRejections> sessionRejectionsProvider;
