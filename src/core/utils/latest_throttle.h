#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/utils/clock.h"

// Passes on at most one value per interval, and always the newest: the first value of a burst
// goes out at once, then the latest one at the end of each interval while values keep coming.
template <class T>
class LatestThrottle {
 public:
  LatestThrottle(std::shared_ptr<Clock> clock, Clock::Duration interval,
                 std::function<void(const T&)> emitValue)
      : clock_(std::move(clock)), interval_(interval), emit_(std::move(emitValue)) {}
  LatestThrottle(const LatestThrottle&) = delete;
  LatestThrottle& operator=(const LatestThrottle&) = delete;

  void add(T value) {
    if (timer_.isActive()) {
      pending_ = std::move(value);
      return;
    }
    timer_ = clock_->singleShot(interval_, [this] { intervalEnded(); });
    emit_(value);
  }

  // Stops the timer and forgets a waiting value.
  void dispose() {
    timer_.cancel();
    pending_.reset();
  }

  bool hasPending() const { return pending_.has_value(); }

 private:
  void intervalEnded() {
    timer_ = TimerHandle();
    if (!pending_) return;
    T next = std::move(*pending_);
    pending_.reset();
    add(std::move(next));
  }

  std::shared_ptr<Clock> clock_;
  Clock::Duration interval_;
  std::function<void(const T&)> emit_;
  TimerHandle timer_;
  // Holding a value is the has-pending flag, so a waiting value may itself be empty.
  std::optional<T> pending_;
};
