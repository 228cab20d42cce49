/*
 * Marks the signal done, then empties the waiter list while queueing one resume per handle.
 */
#include "core/utils/one_shot.h"

#include <QCoreApplication>

void OneShot::complete() {
  if (done_) return;
  done_ = true;
  for (auto waiter : std::exchange(waiters_, {}))
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}
