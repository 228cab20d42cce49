#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>

#include "core/utils/clock.h"

class QWidget;

namespace Ease {
double outCubic(double t);
double inCubic(double t);
// The standard ease-in-out (cubic Bézier 0.42, 0, 0.58, 1).
double inOut(double t);
// The standard ease-out (cubic Bézier 0, 0, 0.58, 1).
double out(double t);
}  // namespace Ease

// The interval between animation frames.
inline constexpr std::chrono::milliseconds kFrameInterval{16};

// A value that runs between 0 and 1 over a duration, driven by the Clock of the owner's provider
// scope (tests move it with a FakeClock). The owner's clock is looked up when a run starts, so an
// animation built before its widget joins a window still uses that window's clock.
class ClockAnimation : public QObject {
  Q_OBJECT
 public:
  enum class Status { dismissed, forward, reverse, completed };

  ClockAnimation(QWidget* owner, Clock::Duration duration);

  void setDuration(Clock::Duration d) { duration_ = d; }
  void setReverseDuration(Clock::Duration d) { reverseDuration_ = d; }
  Clock::Duration duration() const { return duration_; }

  // Runs towards 1 (or 0) from the current value.
  void forward();
  void reverse();
  // Runs 0 → 1 over and over; with reverse, back and forth (each leg one duration).
  void repeat(bool reverse = false);
  // Stops where it is.
  void stop();
  void setValue(double value);

  double value() const { return value_; }
  Status status() const { return status_; }
  bool isAnimating() const { return timer_.isActive(); }

 signals:
  void valueChanged(double value);
  // Reached the end of a forward or reverse run.
  void completed();
  void dismissed();

 private:
  void start(double target, Clock::Duration duration);
  void scheduleTick();
  void tick();
  qint64 nowMs() const;

  QPointer<QWidget> owner_;
  Clock::Duration duration_;
  Clock::Duration reverseDuration_{-1};
  std::shared_ptr<Clock> clock_;
  TimerHandle timer_;
  double value_ = 0;
  double from_ = 0;
  double target_ = 1;
  qint64 startMs_ = 0;
  qint64 runMs_ = 0;
  bool repeating_ = false;
  bool repeatReverse_ = false;
  Status status_ = Status::dismissed;
};

// Calls back on every frame with the time elapsed since it started, on the owner's Clock.
class FrameTicker {
 public:
  using Callback = std::function<void(std::chrono::microseconds elapsed)>;
  FrameTicker(QWidget* owner, Callback callback);

  void start();
  void stop();
  bool isRunning() const { return timer_.isActive(); }

 private:
  QPointer<QWidget> owner_;
  Callback callback_;
  std::shared_ptr<Clock> clock_;
  TimerHandle timer_;
  qint64 startMs_ = 0;
};
