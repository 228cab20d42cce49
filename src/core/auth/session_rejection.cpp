/*
 * Reports wait in the event loop and are dropped once disposal of the provider has closed the
 * channel, even those already queued by then.
 */
#include "core/auth/session_rejection.h"

#include <QPointer>

void SessionRejections::report(SessionRejection rejection) {
  if (closed_) return;
  QMetaObject::invokeMethod(
      this,
      [this, rejection] {
        if (!closed_) emit rejected(rejection);
      },
      Qt::QueuedConnection);
}

const Provider<SessionRejections> sessionRejectionsProvider([](Ref& ref) {
  auto channel = std::make_shared<SessionRejections>();
  ref.onDispose([raw = channel.get()] { raw->close(); });
  return channel;
});
