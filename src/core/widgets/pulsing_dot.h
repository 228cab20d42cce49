#pragma once

#include <QWidget>
#include <functional>

#include "core/design/app_palette.h"
#include "core/design/motion.h"

// A dot whose opacity pulses between 1 and 0.25, each leg one period, after a start delay.
class PulsingDot : public QWidget {
  Q_OBJECT
 public:
  using ColorFn = std::function<QColor(const AppPalette&)>;

  PulsingDot(ColorFn color, qreal diameter, Clock::Duration delay, Clock::Duration period,
             QWidget* parent = nullptr);
  PulsingDot(const QColor& color, qreal diameter, Clock::Duration delay, Clock::Duration period,
             QWidget* parent = nullptr)
      : PulsingDot([color](const AppPalette&) { return color; }, diameter, delay, period, parent) {}

  bool hasStarted() const { return pulse_->isAnimating(); }
  qreal opacity() const;
  QColor currentColor() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  void startPulse();

  ColorFn color_;
  qreal diameter_;
  Clock::Duration delay_;
  ClockAnimation* pulse_;
  TimerHandle delayTimer_;
  bool delayDone_ = false;
  bool shownOnce_ = false;
};

// Three terracotta dots pulsing in turn: the assistant is still working.
class WaitingDots : public QWidget {
  Q_OBJECT
 public:
  explicit WaitingDots(QWidget* parent = nullptr);
  PulsingDot* dot(int i) const { return dots_.value(i); }

 private:
  QList<PulsingDot*> dots_;
};

// The LIVE badge of a live browser view.
class LiveBadge : public QWidget {
  Q_OBJECT
 public:
  explicit LiveBadge(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};
