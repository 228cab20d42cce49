/*
 * Fades a child by the height of the on-screen keyboard. Between show and hide, readInset listens
 * to the window's insets and passes the bottom one to KeyboardFade, which tracks direction and the
 * tallest keyboard; the result sets the effect's opacity and the child's layout.
 */
#include "core/widgets/fades_with_keyboard.h"

#include <algorithm>

#include "core/design/design_context.h"
#include "core/design/motion.h"
#include "core/design/shadows.h"
#include "core/platform/view_insets.h"

bool KeyboardFade::update(qreal newInset) {
  if (newInset == inset) return false;
  rising = newInset > inset;
  inset = newInset;
  largest = std::max(largest, inset);
  return true;
}

// With largest at 300, a rising inset of 90 is measured against 180 and gives a fraction of 0.5,
// which is then eased. A falling inset of 150 is measured against 300 and gives an opacity of
// exactly 0.5.
qreal KeyboardFade::opacity() const {
  const qreal reference = rising ? 0.6 * largest : largest;
  const qreal fraction = reference > 0 ? std::clamp(inset / reference, 0.0, 1.0) : 0.0;
  const qreal eased = rising ? Ease::out(fraction) : fraction;
  return 1.0 - eased;
}

FadesWithKeyboard::FadesWithKeyboard(QWidget* child, QWidget* parent)
    : QWidget(parent), child_(child), effect_(new OverflowEffect(this)) {
  child_->setParent(this);
  setSizePolicy(child_->sizePolicy());
  setGraphicsEffect(effect_);
}

void FadesWithKeyboard::showEvent(QShowEvent*) {
  if (watch_) return;
  insets_ = viewInsetsOf(this);
  watch_ = connect(insets_.get(), &ViewInsets::changed, this, &FadesWithKeyboard::readInset);
  // Reads at once, to catch a change that came while the widget was hidden and disconnected.
  readInset();
}

void FadesWithKeyboard::hideEvent(QHideEvent*) {
  disconnect(watch_);
  watch_ = {};
}

void FadesWithKeyboard::readInset() {
  if (!insets_) return;
  if (!fade_.update(insets_->bottomInset(window()))) return;
  ++updates_;
  effect_->setOpacity(fade_.opacity());
  const bool up = fade_.keyboardUp();
  // While the keyboard is up the child is only a fading picture: no pointer, no reader.
  child_->setAttribute(Qt::WA_TransparentForMouseEvents, up);
  child_->setAccessibleDescription(up ? QStringLiteral("hidden") : QString());
  layoutChild();
}

void FadesWithKeyboard::resizeEvent(QResizeEvent*) {
  // Heights given while the keyboard is up are not stored, or the squeezed height would replace
  // the full one.
  if (!fade_.keyboardUp()) downHeight_ = height();
  layoutChild();
}

void FadesWithKeyboard::layoutChild() {
  if (fade_.keyboardUp() && downHeight_) {
    // Laid out at the height it had, top-centre, clipped to the space it is given now.
    child_->setGeometry(0, 0, width(), *downHeight_);
  } else {
    child_->setGeometry(rect());
  }
}

QSize FadesWithKeyboard::sizeHint() const { return child_->sizeHint(); }

QSize FadesWithKeyboard::minimumSizeHint() const {
  // A zero minimum lets the parent layout shrink this box while the child keeps its remembered
  // height.
  return fade_.keyboardUp() ? QSize(0, 0) : child_->minimumSizeHint();
}
