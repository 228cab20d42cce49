/*
 * Paints an icon over a round ink layer and runs a stored action on click. The action also decides
 * whether the button is enabled, and currentColor reads that state when painting.
 */
#include "core/widgets/icon_action.h"

#include <QPainter>

IconAction::IconAction(BrivoIcon icon, const QString& tooltip, std::function<void()> onTap,
                       IconActionStyle style, QWidget* parent)
    : Tappable(parent), icon_(icon), style_(std::move(style)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setTip(tooltip);
  setOnTap(std::move(onTap));
  // Connected once: the handler looks up onTap_ at click time, so setOnTap can replace the action
  // without reconnecting.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onTap_) onTap_();
  });
}

void IconAction::setIcon(BrivoIcon icon) {
  icon_ = icon;
  update();
}

void IconAction::setTip(const QString& tooltip) {
  setToolTip(tooltip);
  setAccessibleName(tooltip);
}

// An empty function disables the button, and currentColor then fades the icon to 0.45.
void IconAction::setOnTap(std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  setEnabled(static_cast<bool>(onTap_));
  update();
}

QColor IconAction::currentColor() const {
  const AppPalette pal = AppPalette::of(this);
  const QColor color = style_.color ? style_.color(pal) : pal.muted;
  return isEnabled() ? color : ColorFade::fade(color, 0.45);
}

QSize IconAction::sizeHint() const { return QSize(style_.box, style_.box); }

void IconAction::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The circle takes the shorter side and is centred: in 40 × 36 it is 36 wide and starts at x =
  // 2.
  const qreal side = std::min(width(), height());
  QPainterPath circle;
  circle.addEllipse(QRectF((width() - side) / 2, (height() - side) / 2, side, side));
  paintInk(p, circle, AppPalette::of(this).ink);
  paintIcon(p, rect(), icon_, currentColor(), style_.iconSize);
}
