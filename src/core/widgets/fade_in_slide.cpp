/*
 * Plays a one-time entrance on the first show: an animation drives apply, which sets the opacity
 * and downward shift of a graphics effect on this widget. The effect exists just for the run and
 * is removed on completion. Sizes and height-for-width come from the child, so a layout treats the
 * wrapper like the child itself.
 */
#include "core/widgets/fade_in_slide.h"

#include "core/design/design_context.h"
#include "core/design/shadows.h"

FadeInSlide::FadeInSlide(QWidget* child, Clock::Duration duration, qreal distance, QWidget* parent)
    : QWidget(parent),
      child_(child),
      distance_(distance),
      run_(new ClockAnimation(this, duration)) {
  child_->setParent(this);
  setSizePolicy(child_->sizePolicy());
  connect(run_, &ClockAnimation::valueChanged, this, &FadeInSlide::apply);
  connect(run_, &ClockAnimation::completed, this, [this] {
    // At rest the child paints directly, without the effect's extra pass.
    setGraphicsEffect(nullptr);
    effect_ = nullptr;
  });
}

qreal FadeInSlide::value() const { return played_ ? Ease::outCubic(run_->value()) : 0.0; }

// With a distance of 12 and an eased value of 0.75, the child sits 3 below its place.
qreal FadeInSlide::offset() const { return distance_ * (1.0 - value()); }

void FadeInSlide::showEvent(QShowEvent*) {
  if (played_) return;
  played_ = true;
  if (animationsDisabled(this)) {
    run_->setValue(1.0);
    return;
  }
  effect_ = new OverflowEffect(this);
  // Extra room at the bottom, where the shifted child paints outside the widget's own rectangle.
  effect_->setMargins(QMarginsF(0, 0, 0, distance_));
  setGraphicsEffect(effect_);
  run_->setValue(0.0);
  apply();
  run_->forward();
}

void FadeInSlide::apply() {
  if (!effect_) return;
  effect_->setOpacity(value());
  effect_->setTranslation(QPointF(0, offset()));
}

void FadeInSlide::resizeEvent(QResizeEvent*) { child_->setGeometry(rect()); }

QSize FadeInSlide::sizeHint() const { return child_->sizeHint(); }
QSize FadeInSlide::minimumSizeHint() const { return child_->minimumSizeHint(); }
bool FadeInSlide::hasHeightForWidth() const { return child_->hasHeightForWidth(); }
int FadeInSlide::heightForWidth(int width) const { return child_->heightForWidth(width); }
