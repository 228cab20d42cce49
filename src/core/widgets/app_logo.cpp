/*
 * Draws a rounded tile with the mark as a centred child widget. The constructor fixes the size
 * once, while colours are looked up from the palette again: the tile's on every paint, the mark's
 * in restyle, which the constructor and event call.
 */
#include "core/widgets/app_logo.h"

#include <QPainter>
#include <QPainterPath>

#include "core/design/app_theme.h"
#include "core/design/brand.h"
#include "core/design/shadows.h"

AppLogo::AppLogo(qreal size, QWidget* parent)
    : QWidget(parent), size_(size), mark_(new BrivoMark(0.6 * size, std::nullopt, this)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFixedSize(sizeHint());
  const QSize m = mark_->sizeHint();
  mark_->setGeometry((width() - m.width()) / 2, (height() - m.height()) / 2, m.width(), m.height());
  installBoxShadows(
      this,
      [] {
        return QList<BoxShadow>{{QColor::fromRgba(0x0D000000), {0, 1}, 2, 0}};
      },
      [this] { return size_ / 4; });
  restyle();
}

QSize AppLogo::sizeHint() const { return QSizeF(size_, size_).toSize(); }

bool AppLogo::event(QEvent* event) {
  // The palette is looked up through this widget, so a new parent may bring another one and the
  // mark is recoloured then too.
  if (event->type() == themeChangeEventType() || event->type() == QEvent::ParentChange) restyle();
  return QWidget::event(event);
}

void AppLogo::restyle() {
  const AppPalette p = AppPalette::of(this);
  const bool dark = brightnessOf(p) == Brightness::dark;
  mark_->setColor(dark ? p.logoTile : p.ink);
}

void AppLogo::paintEvent(QPaintEvent*) {
  const AppPalette p = AppPalette::of(this);
  const bool dark = brightnessOf(p) == Brightness::dark;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Moved half a pixel inward, the one-pixel outline, which is centred on its path, stays inside
  // the widget instead of being clipped.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(r, size_ / 4, size_ / 4);
  painter.fillPath(path, dark ? Qt::black : Qt::white);
  painter.setPen(QPen(p.hairline, 1));
  painter.drawPath(path);
}
