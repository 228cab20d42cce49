/*
 * Paints an open arc whose start angle follows a repeating clock. Showing the widget starts the
 * clock unless animations are disabled, every new value asks for a repaint, and hiding the widget
 * stops the clock.
 */
#include "features/auth/presentation/widgets/progress_ring.h"

#include <QPainter>
#include <QtMath>

#include "core/design/design_context.h"

ProgressRing::ProgressRing(qreal size, qreal stroke, ColorFn color, QWidget* parent)
    : QWidget(parent),
      size_(size),
      stroke_(stroke),
      color_(std::move(color)),
      turn_(new ClockAnimation(this, kTurn)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFixedSize(sizeHint());
  connect(turn_, &ClockAnimation::valueChanged, this, [this] { update(); });
}

QSize ProgressRing::sizeHint() const { return {qCeil(size_), qCeil(size_)}; }

void ProgressRing::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!animationsDisabled(this)) turn_->repeat();
}

void ProgressRing::hideEvent(QHideEvent* event) {
  turn_->stop();
  QWidget::hideEvent(event);
}

void ProgressRing::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette palette = AppPalette::of(this);
  QPen pen(color_ ? color_(palette) : palette.ink, stroke_);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  // The pen is centred on the arc's path, so half a stroke of inset keeps it inside the widget:
  // size 20 and stroke 2 give a box from 1 to 19.
  const qreal inset = stroke_ / 2;
  const QRectF box(inset, inset, size_ - stroke_, size_ - stroke_);
  // Three quarters of a circle, turning once a second.
  const int start = qRound(-360.0 * turn_->value() * 16);
  // Angles are sixteenths of a degree and negative ones run clockwise: value 0 starts at twelve
  // o'clock, 0.25 at three.
  p.drawArc(box, start + 90 * 16, -270 * 16);
}
