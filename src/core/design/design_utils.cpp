/*
 * Holds the shared ground of the design elements: going back through nested navigators, the
 * tappable base class, and small shape and colour helpers. Tappable gathers hover, keyboard focus
 * and enabled state from events, and subclasses call paintInk from their paintEvent to show them.
 * The events still go on to QAbstractButton, which does the clicking.
 */
#include "core/design/design_utils.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QWidget>

#include "core/design/app_palette.h"

// Walks up from the context, noting the closest navigator and the closest router. With a sheet
// open inside a router, the sheet pops if it can; otherwise the router acts. Plain navigators
// between those two are passed over.
void goBack(QWidget* context, const QString& fallback) {
  NavigationHost* nearest = nullptr;
  NavigationHost* router = nullptr;
  for (QWidget* w = context; w; w = w->parentWidget()) {
    // A cross-cast: NavigationHost is not a QWidget, the hosting widget inherits both.
    auto* host = dynamic_cast<NavigationHost*>(w);
    if (!host) continue;
    if (!nearest) nearest = host;
    if (host->isRouter()) {
      router = host;
      break;
    }
  }
  if (nearest && !nearest->isRouter() && nearest->canPop()) {
    nearest->pop();
    return;
  }
  if (router) {
    if (router->canPop())
      router->pop();
    else
      router->go(fallback);
    return;
  }
  if (nearest && nearest->canPop()) nearest->pop();
}

Tappable::Tappable(QWidget* parent) : QAbstractButton(parent) {
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::TabFocus);  // a click does not leave a focus highlight behind
  syncCursor();
}

bool Tappable::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::HoverEnter:
      hovered_ = true;
      update();
      break;
    case QEvent::HoverLeave:
      hovered_ = false;
      update();
      break;
    default:
      break;
  }
  return QAbstractButton::event(event);
}

void Tappable::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) syncCursor();
  QAbstractButton::changeEvent(event);
}

void Tappable::focusInEvent(QFocusEvent* event) {
  const auto reason = event->reason();
  // Focus that returns for another reason, such as the window becoming active, clears the flag and
  // shows no highlight.
  keyboardFocus_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                   reason == Qt::ShortcutFocusReason;
  QAbstractButton::focusInEvent(event);
}

void Tappable::focusOutEvent(QFocusEvent* event) {
  keyboardFocus_ = false;
  QAbstractButton::focusOutEvent(event);
}

void Tappable::syncCursor() {
  if (isEnabled())
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
}

void Tappable::paintInk(QPainter& painter, const QPainterPath& shape, const QColor& base,
                        qreal hoverOpacity, qreal pressOpacity) const {
  if (!isEnabled()) return;
  qreal opacity = 0;
  // A press outranks hover and focus, so the layers do not add up.
  if (isDown())
    opacity = pressOpacity;
  else if (hovered_ || (keyboardFocus_ && hasFocus()))
    opacity = hoverOpacity;
  if (opacity <= 0) return;
  painter.fillPath(shape, ColorFade::fade(base, opacity));
}

QPainterPath stadiumPath(const QRectF& rect) {
  QPainterPath p;
  // Half the shorter side makes the ends full half circles: 40 by 20 gives a radius of 10.
  const qreal r = std::min(rect.width(), rect.height()) / 2;
  p.addRoundedRect(rect, r, r);
  return p;
}

QPainterPath roundedPath(const QRectF& rect, qreal radius) {
  QPainterPath p;
  // A radius too large for the rectangle is cut back; 16 on 40 by 20 becomes 10.
  radius = std::min({radius, rect.width() / 2, rect.height() / 2});
  p.addRoundedRect(rect, radius, radius);
  return p;
}

QColor lerpColor(const QColor& a, const QColor& b, qreal t) {
  // From 100 to 200 at t = 0.25 gives 125. The bounds matter when t leaves 0 to 1: 100 to 250 at
  // 1.5 would be 325 and becomes 255.
  auto mix = [t](int x, int y) { return qBound(0, qRound(x + (y - x) * t), 255); };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                mix(a.alpha(), b.alpha()));
}
