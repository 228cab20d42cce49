#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>

#include "core/utils/clock.h"

// Waits for the task for at most `limit` on the clock: true when it finished in time (its
// failure is rethrown), false when time ran out. A task that runs over goes on by itself.
QCoro::Task<bool> waitAtMost(QCoro::Task<> task, Clock& clock, Clock::Duration limit);

class WaitFlag : public QObject {
  Q_OBJECT
 signals:
  void raised();
};
