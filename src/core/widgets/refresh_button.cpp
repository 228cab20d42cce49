/*
 * Provides two ways to trigger a reload: a round icon button that runs a callback on click, and an
 * F5 shortcut bound to a screen. They are independent, and each holds its own callback.
 */
#include "core/widgets/refresh_button.h"

#include <QPainter>
#include <QShortcut>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"

RefreshButton::RefreshButton(std::function<void()> onRefresh, QWidget* parent) : Tappable(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setToolTip(QStringLiteral("Refresh"));
  setAccessibleName(QStringLiteral("Refresh"));
  // The button is a fixed square, so the ellipse painted over its whole rect is a circle.
  setFixedSize(sizeHint());
  connect(this, &QAbstractButton::clicked, this, [onRefresh = std::move(onRefresh)] {
    if (onRefresh) onRefresh();
  });
}

QSize RefreshButton::sizeHint() const { return QSizeF(kDiameter, kDiameter).toSize(); }

void RefreshButton::paintEvent(QPaintEvent*) {
  const AppPalette palette = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath circle;
  circle.addEllipse(QRectF(rect()));
  paintInk(p, circle, palette.ink);
  paintIcon(p, rect(), BrivoIcon::refresh, palette.muted, 20);
}

void addRefreshShortcut(QWidget* screen, std::function<void()> onRefresh) {
  auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F5), screen);
  // The window's shortcut only while this screen is the one shown: pages kept below it on the
  // back stack are hidden.
  shortcut->setContext(Qt::WindowShortcut);
  // With the screen as context object, the connection ends when the screen is destroyed.
  QObject::connect(shortcut, &QShortcut::activated, screen, std::move(onRefresh));
}
