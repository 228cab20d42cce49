/*
 * Draws three dots that rise and brighten in turn. Showing the widget starts the cycle and hiding
 * it stops it; each value change requests a repaint, and paintEvent works out the dots from the
 * current value, with no state kept per dot.
 */
#include "core/widgets/brivo_loader.h"

#include <QPainter>
#include <cmath>

#include "core/design/app_palette.h"
#include "core/design/design_context.h"

BrivoLoader::BrivoLoader(qreal size, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent),
      size_(size),
      color_(std::move(color)),
      cycle_(new ClockAnimation(this, kCycle)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(QStringLiteral("Loading"));
  connect(cycle_, &ClockAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

// Each dot trails the one before by a third of a cycle, rises along half a sine wave, then rests
// at opacity 0.35. At t = 0.25 dot 0 peaks with s = 1, while dot 1 has p = -0.083, wrapped to
// 0.917, and rests.
BrivoLoader::Dot BrivoLoader::dotAt(int i, qreal t, qreal size) {
  qreal p = std::fmod(t - i / 3.0, 1.0);
  if (p < 0) p += 1.0;
  const qreal s = p < 0.5 ? std::sin(2 * M_PI * p) : 0.0;
  return {s * 0.6 * dotDiameter(size), 0.35 + 0.65 * s};
}

QColor BrivoLoader::currentColor() const { return color_.value_or(AppPalette::of(this).primary); }

QSize BrivoLoader::sizeHint() const { return QSizeF(size_, size_ / 2).toSize(); }

void BrivoLoader::showEvent(QShowEvent*) {
  if (!animationsDisabled(this) && !cycle_->isAnimating()) cycle_->repeat(false);
}

void BrivoLoader::hideEvent(QHideEvent*) { cycle_->stop(); }

void BrivoLoader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const qreal d = dotDiameter(size_);
  const QRectF box((width() - size_) / 2, (height() - size_ / 2) / 2, size_, size_ / 2);
  const bool still = animationsDisabled(this);
  for (int i = 0; i < 3; ++i) {
    const Dot dot = still ? Dot{0, 1.0} : dotAt(i, cycle_->value(), size_);
    QColor c = currentColor();
    c.setAlphaF(c.alphaF() * dot.opacity);
    p.setBrush(c);
    // The outer dots touch the box edges: size 40 with d = 8 puts the centres at 4, 20 and 36.
    const qreal cx = box.left() + d / 2 + i * (size_ - d) / 2;
    const qreal cy = box.center().y() - dot.lift;
    p.drawEllipse(QPointF(cx, cy), d / 2, d / 2);
  }
}
