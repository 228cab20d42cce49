/*
 * Runs timers and waits on the Qt event loop. Each handle holds the only lasting reference to a
 * small state, which the timer's callback sees weakly, so dropping the handle both silences the
 * callback and has the timer deleted.
 */
#include "core/utils/clock.h"

#include <qcoro/qcorosignal.h>

#include <QObject>
#include <QTimer>
#include <algorithm>

void TimerHandle::cancel() {
  if (!state_) return;
  // The state is taken out first, so a second cancel(), even one made from onCancel, finds nothing
  // to do.
  auto state = std::move(state_);
  if (state->active) {
    state->active = false;
    if (state->onCancel) state->onCancel();
  }
}

namespace {

class Wakeup : public QObject {
  Q_OBJECT
 signals:
  void fired();
};

TimerHandle startQtTimer(Clock::Duration delay, bool repeat, std::function<void()> fn) {
  auto* timer = new QTimer;
  timer->setSingleShot(!repeat);
  timer->setTimerType(Qt::PreciseTimer);
  auto state = std::make_shared<TimerHandle::State>();
  // Deletion is deferred because fn may drop its own handle while the timer is still emitting.
  state->onCancel = [timer] { timer->deleteLater(); };
  QObject::connect(timer, &QTimer::timeout, timer,
                   [weak = std::weak_ptr(state), fn = std::move(fn), repeat, timer] {
                     // The lock keeps the state alive for the whole call.
                     auto s = weak.lock();
                     if (!s || !s->active) return;
                     if (!repeat) {
                       s->active = false;
                       timer->deleteLater();
                     }
                     fn();
                   });
  timer->start(delay);
  return TimerHandle(std::move(state));
}

}  // namespace

QCoro::Task<> Clock::sleep(Duration delay) {
  Wakeup wakeup;
  // Declared after wakeup, so it is destroyed first and no callback can reach a dead object.
  auto handle = singleShot(delay, [&wakeup] { emit wakeup.fired(); });
  co_await qCoro(&wakeup, &Wakeup::fired);
}

QDateTime SystemClock::now() const { return QDateTime::currentDateTimeUtc(); }

TimerHandle SystemClock::singleShot(Duration delay, std::function<void()> fn) {
  return startQtTimer(std::max(delay, Duration(0)), false, std::move(fn));
}

TimerHandle SystemClock::repeating(Duration interval, std::function<void()> fn) {
  // A zero interval would fire on every pass of the event loop.
  return startQtTimer(std::max(interval, Duration(1)), true, std::move(fn));
}

#include "clock.moc"
