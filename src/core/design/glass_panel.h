#pragma once

#include <QMargins>
#include <functional>

#include "core/design/design_utils.h"
#include "core/utils/clock.h"

// The frosted panel; with a tap or long-press action the whole panel is tappable.
class GlassPanel : public Tappable {
  Q_OBJECT
 public:
  // How long a press must last to count as a long press.
  static constexpr Clock::Duration kLongPress{500};

  GlassPanel(QWidget* child, const QMargins& padding, qreal radius,
             std::function<void()> onTap = {}, std::function<void()> onLongPress = {},
             QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  qreal radius() const { return radius_; }
  bool isTappable() const { return onTap_ || onLongPress_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QWidget* child_;
  qreal radius_;
  std::function<void()> onTap_;
  std::function<void()> onLongPress_;
  TimerHandle longPress_;
  bool longPressed_ = false;
};
