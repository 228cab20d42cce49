/*
 * Wraps a child in a padded glass surface that acts as one large button when it has an action. A
 * press clears the long-press flag and, if there is a long-press action, starts a timer; the
 * release cancels that timer before Tappable finishes the press. The clicked handler then runs the
 * tap action unless the timer has already fired. Size queries go to the layout, so child and
 * padding decide the size.
 */
#include "core/design/glass_panel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/design/design_context.h"
#include "core/design/surfaces.h"

GlassPanel::GlassPanel(QWidget* child, const QMargins& padding, qreal radius,
                       std::function<void()> onTap, std::function<void()> onLongPress,
                       QWidget* parent)
    : Tappable(parent),
      child_(child),
      radius_(radius),
      onTap_(std::move(onTap)),
      onLongPress_(std::move(onLongPress)) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(padding);
  box->setSpacing(0);
  if (child_) box->addWidget(child_);
  setEnabled(true);
  if (!isTappable()) {
    setFocusPolicy(Qt::NoFocus);
    unsetCursor();
    setAttribute(Qt::WA_Hover, false);
  }
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  connect(this, &QAbstractButton::clicked, this, [this] {
    // Releasing after a long press still emits clicked, so the flag keeps one press from running
    // both actions.
    if (!longPressed_ && onTap_) onTap_();
  });
}

QSize GlassPanel::sizeHint() const { return layout()->sizeHint(); }
QSize GlassPanel::minimumSizeHint() const { return layout()->minimumSize(); }
bool GlassPanel::hasHeightForWidth() const { return layout()->hasHeightForWidth(); }
int GlassPanel::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

void GlassPanel::mousePressEvent(QMouseEvent* event) {
  if (!isTappable()) {
    // An ignored mouse event travels on to the parent widget, so a passive panel does not swallow
    // clicks.
    event->ignore();
    return;
  }
  longPressed_ = false;
  if (onLongPress_) {
    longPress_ = clockOf(this)->singleShot(kLongPress, [this] {
      // The button may no longer be down, for example after the pointer was dragged off the panel.
      if (!isDown()) return;
      longPressed_ = true;
      onLongPress_();
    });
  }
  Tappable::mousePressEvent(event);
}

void GlassPanel::mouseReleaseEvent(QMouseEvent* event) {
  longPress_.cancel();
  if (!isTappable()) {
    event->ignore();
    return;
  }
  Tappable::mouseReleaseEvent(event);
}

void GlassPanel::paintEvent(QPaintEvent*) {
  const AppPalette pal = AppPalette::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  paintGlass(p, rect(), radius_, pal);
  if (isTappable())
    paintInk(p, roundedPath(rect(), radius_), pal.primary, /*hover*/ 0.04, /*press*/ 0.08);
}
