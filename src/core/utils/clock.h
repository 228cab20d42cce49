#pragma once

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QTimeZone>
#include <chrono>
#include <functional>
#include <memory>

// A timer started through the clock. Destroying the handle or calling cancel() stops it; a
// default-constructed handle holds nothing.
class TimerHandle {
 public:
  struct State {
    bool active = true;
    std::function<void()> onCancel;
  };

  TimerHandle() = default;
  explicit TimerHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
  TimerHandle(TimerHandle&&) noexcept = default;
  TimerHandle& operator=(TimerHandle&& other) noexcept {
    if (this != &other) {
      cancel();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  TimerHandle(const TimerHandle&) = delete;
  TimerHandle& operator=(const TimerHandle&) = delete;
  ~TimerHandle() { cancel(); }

  void cancel();
  bool isActive() const { return state_ && state_->active; }

 private:
  std::shared_ptr<State> state_;
};

// The one source of "now", timers and waits. Everything that depends on time goes through it, so
// tests can swap in a clock whose time moves only when the test says so.
class Clock {
 public:
  using Duration = std::chrono::milliseconds;

  virtual ~Clock() = default;

  // The current instant, in UTC.
  virtual QDateTime now() const = 0;
  // The zone that local-time labels are written in.
  virtual QTimeZone timeZone() const { return QTimeZone::systemTimeZone(); }
  QDateTime localNow() const { return now().toTimeZone(timeZone()); }

  // Calls fn once after delay. The timer stops when the handle is dropped.
  [[nodiscard]] virtual TimerHandle singleShot(Duration delay, std::function<void()> fn) = 0;
  // Calls fn every interval until the handle is dropped.
  [[nodiscard]] virtual TimerHandle repeating(Duration interval, std::function<void()> fn) = 0;

  // Completes after delay. Destroying the awaiting coroutine stops the timer.
  QCoro::Task<> sleep(Duration delay);
};

// Real time through QTimer.
class SystemClock final : public Clock {
 public:
  QDateTime now() const override;
  TimerHandle singleShot(Duration delay, std::function<void()> fn) override;
  TimerHandle repeating(Duration interval, std::function<void()> fn) override;
};
