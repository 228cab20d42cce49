/*
 * Folds a child away by scaling the height this widget asks for. An inset change that flips the
 * keyboard flag starts the switch animation; each of its values sets the effect's opacity and
 * makes the parent layout ask for the size again. The inset signal is connected from show to hide.
 */
#include "core/widgets/hidden_while_typing.h"

#include "core/design/design_context.h"
#include "core/design/shadows.h"
#include "core/platform/view_insets.h"

HiddenWhileTyping::HiddenWhileTyping(QWidget* child, QWidget* parent)
    : QWidget(parent),
      child_(child),
      switch_(new ClockAnimation(this, kSwitch)),
      effect_(new OverflowEffect(this)) {
  child_->setParent(this);
  setGraphicsEffect(effect_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // Set before the signal is connected, so the starting state of fully shown triggers no opacity
  // or layout work.
  switch_->setValue(1.0);
  connect(switch_, &ClockAnimation::valueChanged, this, [this] {
    effect_->setOpacity(shown());
    updateGeometry();
  });
}

// Halfway through, at 0.5, folding gives 0.125 and unfolding 0.875, so a child 80 high asks for 10
// or 70.
qreal HiddenWhileTyping::shown() const {
  const qreal v = switch_->value();
  // The incoming side eases out, the outgoing side eases in.
  return up_ ? Ease::inCubic(v) : Ease::outCubic(v);
}

void HiddenWhileTyping::showEvent(QShowEvent*) {
  if (watch_) return;
  insets_ = viewInsetsOf(this);
  watch_ = connect(insets_.get(), &ViewInsets::changed, this, &HiddenWhileTyping::readInset);
  readInset();
}

void HiddenWhileTyping::hideEvent(QHideEvent*) {
  disconnect(watch_);
  watch_ = {};
}

void HiddenWhileTyping::readInset() {
  const bool up = insets_ && insets_->bottomInset(window()) > 0;
  // A keyboard that just changes height leaves the flag as it is, so a running animation is not
  // restarted.
  if (up == up_) return;
  up_ = up;
  ++rebuilds_;
  child_->setAttribute(Qt::WA_TransparentForMouseEvents, up);
  if (animationsDisabled(this))
    switch_->setValue(up ? 0.0 : 1.0);
  else if (up)
    switch_->reverse();
  else
    switch_->forward();
}

void HiddenWhileTyping::resizeEvent(QResizeEvent*) {
  // The child keeps its own height and shows from the top while the box grows or shrinks.
  const int h =
      child_->hasHeightForWidth() ? child_->heightForWidth(width()) : child_->sizeHint().height();
  child_->setGeometry(0, 0, width(), h);
}

QSize HiddenWhileTyping::sizeHint() const {
  const QSize s = child_->sizeHint();
  return QSize(s.width(), qRound(s.height() * shown()));
}

QSize HiddenWhileTyping::minimumSizeHint() const {
  return QSize(0, qRound(child_->minimumSizeHint().height() * shown()));
}
