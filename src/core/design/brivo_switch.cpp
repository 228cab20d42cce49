/*
 * Draws an on/off switch over a checkable button: a rounded track with a thumb that is larger and
 * at the right when on, smaller and at the left when off. The checked state lives in
 * QAbstractButton; colours and thumb position are worked out from it at each paint, and toggled
 * triggers the repaint.
 */
#include "core/design/brivo_switch.h"

#include <QPainter>

#include "core/design/app_palette.h"

namespace {

constexpr qreal kOnThumb = 24;
constexpr qreal kOffThumb = 16;
// A disabled switch shows its position faded.
constexpr qreal kDisabledOpacity = 0.38;

}  // namespace

BrivoSwitch::BrivoSwitch(bool on, QWidget* parent) : Tappable(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setCheckable(true);
  setChecked(on);
  setFixedSize(sizeHint());
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(this, &QAbstractButton::toggled, this, qOverload<>(&QWidget::update));
}

QSize BrivoSwitch::sizeHint() const { return {kWidth, kHeight}; }

QColor BrivoSwitch::trackColor() const {
  const AppPalette palette = AppPalette::of(this);
  return isChecked() ? palette.primary : palette.secondary;
}

QColor BrivoSwitch::thumbColor() const {
  const AppPalette palette = AppPalette::of(this);
  return isChecked() ? palette.onPrimary : palette.muted;
}

void BrivoSwitch::paintEvent(QPaintEvent*) {
  const AppPalette palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) p.setOpacity(kDisabledOpacity);
  const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
  const QPainterPath shape = stadiumPath(track);
  p.fillPath(shape, trackColor());
  if (!isChecked()) {
    // A pen 2 wide reaches 1 to each side of its path, so the path is inset by 1 to keep the
    // outline inside the track.
    p.setPen(QPen(palette.hairline, 2));
    p.drawPath(stadiumPath(track.adjusted(1, 1, -1, -1)));
  }
  const qreal thumb = isChecked() ? kOnThumb : kOffThumb;
  // The same gap serves above, below and at the end: a track 30 high gives 3 when on and 7 when
  // off.
  const qreal inset = (track.height() - thumb) / 2;
  const qreal x = isChecked() ? track.right() - inset - thumb : track.left() + inset;
  p.setPen(Qt::NoPen);
  p.setBrush(thumbColor());
  p.drawEllipse(QRectF(x, track.top() + inset, thumb, thumb));
  paintInk(p, shape, palette.ink);
}
