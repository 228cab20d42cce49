/*
 * Keeps timers in a map ordered by due time and start order, and fires them only while advance()
 * walks the clock forward. Each entry shares its active flag with the handle given out, so a timer
 * that goes inactive is dropped before the next one is chosen.
 */
#include "fake_clock.h"

#include <QCoreApplication>

FakeClock::FakeClock(QDateTime start, QTimeZone zone) : now_(start.toUTC()), zone_(zone) {}

TimerHandle FakeClock::add(Duration delay, Duration interval, bool repeat,
                           std::function<void()> fn) {
  auto state = std::make_shared<TimerHandle::State>();
  timers_[{now_.toMSecsSinceEpoch() + delay.count(), seq_++}] =
      Entry{state, std::move(fn), interval, repeat};
  return TimerHandle(std::move(state));
}

TimerHandle FakeClock::singleShot(Duration delay, std::function<void()> fn) {
  return add(std::max(delay, Duration(0)), Duration(0), false, std::move(fn));
}

TimerHandle FakeClock::repeating(Duration interval, std::function<void()> fn) {
  // At least 1 ms: with a zero interval advance() would fire the same timer forever.
  interval = std::max(interval, Duration(1));
  return add(interval, interval, true, std::move(fn));
}

void FakeClock::prune() {
  std::erase_if(timers_, [](const auto& item) { return !item.second.state->active; });
}

void FakeClock::advance(Duration d) {
  const qint64 target = now_.toMSecsSinceEpoch() + std::max<qint64>(0, d.count());
  for (;;) {
    prune();
    if (timers_.empty() || timers_.begin()->first.first > target) break;
    auto node = timers_.extract(timers_.begin());
    // One already overdue (after setNow() or an advance from inside a callback) fires at the
    // current time: time never goes back.
    now_ = QDateTime::fromMSecsSinceEpoch(std::max(node.key().first, now_.toMSecsSinceEpoch()),
                                          QTimeZone::utc());
    Entry entry = std::move(node.mapped());
    if (entry.repeat) {
      // Queued again before the callback runs, so the callback can end it through its handle.
      // Counting from the due time avoids drift: with a 1000 ms interval, advancing 2500 ms fires
      // at 1000 and 2000 and leaves 3000 pending.
      timers_[{node.key().first + entry.interval.count(), seq_++}] = entry;
    } else {
      entry.state->active = false;
    }
    entry.fn();
    // Let coroutines resumed by the timer run up to their next wait before time moves on.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
  // A callback may have advanced the clock itself.
  now_ =
      QDateTime::fromMSecsSinceEpoch(std::max(target, now_.toMSecsSinceEpoch()), QTimeZone::utc());
}

bool FakeClock::advanceToNext() {
  prune();
  if (timers_.empty()) return false;
  // An overdue timer gives a negative gap, raised to 0; timers due at the same moment fire too.
  advance(Duration(std::max<qint64>(0, timers_.begin()->first.first - now_.toMSecsSinceEpoch())));
  return true;
}

int FakeClock::pendingCount() const {
  int n = 0;
  for (const auto& [key, entry] : timers_) n += entry.state->active ? 1 : 0;
  return n;
}

std::vector<Clock::Duration> FakeClock::pendingDelays() const {
  std::vector<Duration> out;
  for (const auto& [key, entry] : timers_)
    if (entry.state->active) out.emplace_back(key.first - now_.toMSecsSinceEpoch());
  return out;
}
