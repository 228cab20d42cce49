#pragma once

#include <map>
#include <vector>

#include "core/utils/clock.h"

// Virtual time: nothing fires until the test advances it, and due timers fire in order of their
// due time (then of their start), each seeing now() at its own due time.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 3, 5), QTime(9, 7), QTimeZone::utc()),
                     QTimeZone zone = QTimeZone::utc());

  QDateTime now() const override { return now_; }
  QTimeZone timeZone() const override { return zone_; }
  void setTimeZone(const QTimeZone& zone) { zone_ = zone; }
  void setNow(const QDateTime& now) { now_ = now.toUTC(); }

  TimerHandle singleShot(Duration delay, std::function<void()> fn) override;
  TimerHandle repeating(Duration interval, std::function<void()> fn) override;

  // Moves time forward by d, firing every timer that falls due on the way.
  void advance(Duration d);
  // Moves time to the next due timer and fires it; false when nothing is pending.
  bool advanceToNext();
  // Timers still pending, and the delay from now until each falls due, soonest first.
  int pendingCount() const;
  std::vector<Duration> pendingDelays() const;

 private:
  struct Entry {
    std::shared_ptr<TimerHandle::State> state;
    std::function<void()> fn;
    Duration interval{0};
    bool repeat = false;
  };
  TimerHandle add(Duration delay, Duration interval, bool repeat, std::function<void()> fn);
  void prune();

  QDateTime now_;
  QTimeZone zone_;
  quint64 seq_ = 0;
  // Keyed by (due time in ms since epoch, start order).
  std::map<std::pair<qint64, quint64>, Entry> timers_;
};
