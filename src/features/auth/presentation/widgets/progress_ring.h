/*
 * Couples a fixed-size widget to the clock that turns it, which runs only between a show and a
 * hide.
 */
#pragma once

#include <QWidget>
#include <functional>

#include "core/design/app_palette.h"
#include "core/design/motion.h"

// A spinning open ring: the indeterminate progress mark of the sign-in screens.
class ProgressRing : public QWidget {
  Q_OBJECT
 public:
  using ColorFn = std::function<QColor(const AppPalette&)>;
  static constexpr Clock::Duration kTurn{1000};

  ProgressRing(qreal size, qreal stroke, ColorFn color, QWidget* parent = nullptr);
  bool isSpinning() const { return turn_->isAnimating(); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;

 private:
  qreal size_;
  qreal stroke_;
  // May be empty, and then the palette's ink is used. It is asked again at each paint, so it
  // follows the current palette.
  ColorFn color_;
  ClockAnimation* turn_;
};
