/*
 * Draws dots that fade in and out, alone, in a row of three or inside a badge. A dot's animation
 * requests a repaint on each value change, and painting derives the opacity from the current
 * value. The first show starts the delay, and the pulse begins once the delay is over and the dot
 * is visible. Hiding stops the pulse and a later show resumes it without a second delay.
 */
#include "core/widgets/pulsing_dot.h"

#include <QHBoxLayout>
#include <QPainter>

#include "core/design/contrast.h"
#include "core/design/design_context.h"
#include "core/design/design_utils.h"
#include "core/design/styled_text.h"

PulsingDot::PulsingDot(ColorFn color, qreal diameter, Clock::Duration delay, Clock::Duration period,
                       QWidget* parent)
    : QWidget(parent),
      color_(std::move(color)),
      diameter_(diameter),
      delay_(delay),
      pulse_(new ClockAnimation(this, period)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(pulse_, &ClockAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

// Values of 0, 0.5 and 1 give opacities of 1, 0.625 and 0.25.
qreal PulsingDot::opacity() const { return 1.0 - 0.75 * pulse_->value(); }

// The palette is looked up at each call, so the colour follows the widget's current one; an empty
// function falls back to ink.
QColor PulsingDot::currentColor() const {
  const AppPalette p = AppPalette::of(this);
  return color_ ? color_(p) : p.ink;
}

QSize PulsingDot::sizeHint() const { return QSizeF(diameter_, diameter_).toSize(); }

void PulsingDot::showEvent(QShowEvent*) {
  if (!shownOnce_) {
    shownOnce_ = true;
    if (delay_.count() <= 0) {
      delayDone_ = true;
    } else {
      // The timer keeps running if the dot is hidden meanwhile. It then only marks the delay as
      // done, and the next showEvent starts the pulse.
      delayTimer_ = clockOf(this)->singleShot(delay_, [this] {
        delayDone_ = true;
        if (isVisible()) startPulse();
      });
    }
  }
  if (delayDone_) startPulse();
}

void PulsingDot::hideEvent(QHideEvent*) { pulse_->stop(); }

void PulsingDot::startPulse() {
  // A running pulse is left alone, so a repeated call cannot restart it midway.
  if (animationsDisabled(this) || pulse_->isAnimating()) return;
  pulse_->repeat(true);
}

void PulsingDot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  QColor c = currentColor();
  // Multiplying keeps the colour's own transparency: alpha 0.8 at opacity 0.25 paints at 0.2.
  c.setAlphaF(c.alphaF() * opacity());
  p.setBrush(c);
  p.drawEllipse(
      QRectF((width() - diameter_) / 2, (height() - diameter_) / 2, diameter_, diameter_));
}

WaitingDots::WaitingDots(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  // Each dot starts 160 after the one before, less than one leg of 550, so their pulses overlap
  // like a wave.
  for (int delay : {0, 160, 320}) {
    auto* dot =
        new PulsingDot([](const AppPalette& p) { return ColorFade::fade(terracottaMark(p), 0.8); },
                       6, Clock::Duration(delay), Clock::Duration(550));
    dots_.append(dot);
    row->addWidget(dot);
  }
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

LiveBadge::LiveBadge(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 2, 8, 2);
  row->setSpacing(4);
  row->addWidget(new PulsingDot([](const AppPalette& p) { return terracottaMark(p); }, 4,
                                Clock::Duration(0), Clock::Duration(1300)),
                 0, Qt::AlignVCenter);
  auto* text = new StyledText(QStringLiteral("LIVE"),
                              TextStyle{.size = 9, .weight = 600, .letterSpacing = 1.6},
                              [](const AppPalette& p) { return terracottaMark(p); });
  text->setMaxLines(1);
  row->addWidget(text, 0, Qt::AlignVCenter);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LiveBadge::paintEvent(QPaintEvent*) {
  const AppPalette pal = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPainterPath shape = stadiumPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  // A parent paints before its children, so the dot and the text appear on top of this fill.
  p.fillPath(shape, pal.card);
  p.setPen(QPen(pal.hairline, 1));
  p.drawPath(shape);
}
