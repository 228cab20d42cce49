/*
 * Supplies easing curves, a 0-to-1 animation value and a per-frame callback, all timed by a Clock.
 * ClockAnimation works as a chain of single shots: a run records its start, each tick computes the
 * value from elapsed time, emits it and schedules the next tick until the end. Because progress
 * comes from the clock and not from counted frames, late ticks skip ahead without stretching the
 * run. FrameTicker uses one repeating timer instead and reports elapsed time alone.
 */
#include "core/design/motion.h"

#include <QWidget>
#include <cmath>

#include "core/design/design_context.h"

namespace {

// The y of a cubic Bézier easing curve through (0,0), (x1,y1), (x2,y2), (1,1) at x = t.
double cubicBezier(double x1, double y1, double x2, double y2, double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  auto coord = [](double a, double b, double s) {
    return 3 * a * (1 - s) * (1 - s) * s + 3 * b * (1 - s) * s * s + s * s * s;
  };
  // The curve gives x and y in terms of s, so the s matching x = t is searched by bisection. This
  // works because x rises with s while x1 and x2 lie in 0–1. Forty halvings narrow the interval to
  // about 1e-12.
  double lo = 0, hi = 1, s = t;
  for (int i = 0; i < 40; ++i) {
    s = (lo + hi) / 2;
    if (coord(x1, x2, s) < t)
      lo = s;
    else
      hi = s;
  }
  return coord(y1, y2, s);
}

}  // namespace

namespace Ease {
double outCubic(double t) {
  // Starts fast and slows down: t = 0.5 already gives 0.875, where inCubic gives 0.125.
  const double u = 1 - t;
  return 1 - u * u * u;
}
double inCubic(double t) { return t * t * t; }
double inOut(double t) { return cubicBezier(0.42, 0, 0.58, 1, t); }
double out(double t) { return cubicBezier(0, 0, 0.58, 1, t); }
}  // namespace Ease

ClockAnimation::ClockAnimation(QWidget* owner, Clock::Duration duration)
    : QObject(owner), owner_(owner), duration_(duration) {}

qint64 ClockAnimation::nowMs() const { return clock_->now().toMSecsSinceEpoch(); }

void ClockAnimation::forward() {
  repeating_ = false;
  start(1.0, duration_);
}

void ClockAnimation::reverse() {
  repeating_ = false;
  // The initial -1 marks the reverse duration as unset and falls back to the forward one; an
  // explicit zero counts as set.
  start(0.0, reverseDuration_.count() >= 0 ? reverseDuration_ : duration_);
}

void ClockAnimation::repeat(bool reverse) {
  repeating_ = true;
  repeatReverse_ = reverse;
  clock_ = clockOf(owner_);
  // The current value becomes the starting phase, so repeating from 0.25 carries on from there
  // without a jump.
  from_ = value_;
  startMs_ = nowMs();
  status_ = Status::forward;
  scheduleTick();
}

void ClockAnimation::stop() { timer_.cancel(); }

void ClockAnimation::setValue(double value) {
  stop();
  value_ = value;
  // A value strictly between the ends leaves the status as it was. Neither completed nor dismissed
  // is emitted here, even at 0 or 1.
  status_ = value >= 1 ? Status::completed : value <= 0 ? Status::dismissed : status_;
  emit valueChanged(value_);
}

void ClockAnimation::start(double target, Clock::Duration duration) {
  timer_.cancel();
  clock_ = clockOf(owner_);
  // Going from 0.25 to 1 with a duration of 400 ms takes 300 ms.
  from_ = value_;
  target_ = target;
  status_ = target >= 1 ? Status::forward : Status::reverse;
  // A partial run takes its share of the full duration.
  runMs_ = qint64(std::llround(duration.count() * std::abs(target - from_)));
  startMs_ = nowMs();
  // With no distance or no duration the run ends inside this call, so its signals arrive before
  // forward() or reverse() returns.
  if (runMs_ <= 0) {
    tick();
    return;
  }
  scheduleTick();
}

void ClockAnimation::scheduleTick() {
  qint64 delay = kFrameInterval.count();
  if (!repeating_) {
    // Land the last frame exactly on the end, so "done after d" holds to the millisecond.
    const qint64 left = startMs_ + runMs_ - nowMs();
    // A 100 ms run ticking on time reaches 96 ms after six frames, then waits 4 ms. An overdue end
    // gives a delay of 0.
    delay = std::clamp<qint64>(left, 0, delay);
  }
  timer_ = clock_->singleShot(Clock::Duration(delay), [this] { tick(); });
}

void ClockAnimation::tick() {
  const qint64 elapsed = nowMs() - startMs_;
  if (repeating_) {
    const double legs = duration_.count() > 0 ? double(elapsed) / duration_.count() + from_ : 0;
    if (repeatReverse_) {
      const double leg = std::floor(legs);
      const double frac = legs - leg;
      // Even legs rise and odd legs fall: 1.25 legs gives 0.75 on the way back.
      value_ = (qint64(leg) % 2 == 0) ? frac : 1 - frac;
    } else {
      value_ = legs - std::floor(legs);
    }
    emit valueChanged(value_);
    scheduleTick();
    return;
  }
  if (runMs_ <= 0 || elapsed >= runMs_) {
    value_ = target_;
    timer_.cancel();
    // Status and value are final and the timer is idle before the signals go out, so a slot can
    // read them or start a new run; nothing after the signal touches that run.
    status_ = target_ >= 1 ? Status::completed : Status::dismissed;
    emit valueChanged(value_);
    if (status_ == Status::completed)
      emit completed();
    else
      emit dismissed();
    return;
  }
  // Progress is linear in time; no easing curve is applied here.
  value_ = from_ + (target_ - from_) * (double(elapsed) / runMs_);
  emit valueChanged(value_);
  scheduleTick();
}

FrameTicker::FrameTicker(QWidget* owner, Callback callback)
    : owner_(owner), callback_(std::move(callback)) {}

void FrameTicker::start() {
  // Starting again while running keeps the original start time, so elapsed time does not jump back
  // to zero.
  if (isRunning()) return;
  clock_ = clockOf(owner_);
  startMs_ = clock_->now().toMSecsSinceEpoch();
  timer_ = clock_->repeating(kFrameInterval, [this] {
    const qint64 ms = clock_->now().toMSecsSinceEpoch() - startMs_;
    callback_(std::chrono::microseconds(ms * 1000));
  });
}

void FrameTicker::stop() { timer_.cancel(); }
