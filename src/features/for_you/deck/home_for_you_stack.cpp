// The home's turning stack of cards: the front card live, the ones behind it drawn as pictures.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/design/app_theme.h"
#include "core/design/motion.h"
#include "features/for_you/deck/home_for_you_section.h"

namespace {

// The room under the front card where the cards behind it show their edges.
constexpr int kPeek = 22;
// A drag this long is a drag, not a tap.
constexpr int kDragSlop = 8;
// Per place behind the front a card loses 4.5% of its size and drops 9 px. poseOf counts two
// places at most, so the drop ends at 18 px and stays inside kPeek.
constexpr double kDepthScale = 0.045;
constexpr double kDepthStep = 9;
// Where the cards that are only drawn wait.
constexpr int kAway = -100000;

}  // namespace

namespace home_stack {

CardPose poseOf(double r, double shift, double height) {
  if (r > 0) {
    // Size and drop stop changing at two places, but the fade uses the raw distance: r = 2.5 gives
    // scale 0.91, dy 18 and opacity 0.5, and at r = 3 the card is gone.
    const double d = std::min(r, 2.0);
    return {1 - kDepthScale * d, kDepthStep * d + shift, std::clamp(3 - r, 0.0, 1.0)};
  }
  // The front or leaving card keeps its full size and slides by whole stack heights: r = -0.25 in
  // a 400 px stack moves it up 100 px.
  return {1, r * height + shift, 1};
}

bool mayTurn(const TurnInputs& in) {
  return in.active && in.count >= 2 && !in.touched && !in.busy && !in.reducedMotion &&
         !in.accessibleNavigation;
}

}  // namespace home_stack

// ---- the stack

HomeForYouStack::HomeForYouStack(KeyBuilder keys, CardBuilder cards, CardUpdater updater,
                                 QWidget* parent)
    : QWidget(parent),
      keys_(std::move(keys)),
      cards_(std::move(cards)),
      updater_(std::move(updater)),
      motion_(new ClockAnimation(this, HomeForYouSection::kTurn)) {
  setObjectName(QStringLiteral("home-for-you-pager"));
  setFocusPolicy(Qt::StrongFocus);
  // The animation's value only mixes from_ and to_: going from 2 to 3, a curve result of 0.875
  // puts the stack at 2.875. Without a curve the move is linear.
  connect(motion_, &ClockAnimation::valueChanged, this,
          [this](double t) { setPosition(from_ + (to_ - from_) * (curve_ ? curve_(t) : t)); });
  connect(motion_, &ClockAnimation::completed, this, &HomeForYouStack::animationFinished);
}

int HomeForYouStack::page() const {
  // Rounds to the nearest card and stays in range when a drag overshoots; an empty stack gives 0.
  return std::clamp(int(std::lround(position_)), 0, std::max(0, count_ - 1));
}

int HomeForYouStack::slotHeight() const { return std::max(0, height() - kPeek); }

void HomeForYouStack::setCount(int count) {
  count_ = count;
  // Only a position past the new end is pulled back. It is set directly, not through setPosition,
  // so no pageChanged comes from here.
  if (position_ > std::max(0, count_ - 1)) position_ = std::max(0, count_ - 1);
  refresh();
}

// Slots are matched by the key kept in their object name, so a card that moved from index 3 to 2
// is refiled under 2 if the updater accepts it. A refused slot is dropped and built again by
// cardAt when next needed.
void HomeForYouStack::refresh() {
  QHash<QString, QPointer<QWidget>> kept;
  for (const QPointer<QWidget>& slot : std::as_const(built_))
    if (slot) kept.insert(slot->objectName(), slot);
  built_.clear();
  pictures_.clear();
  const int base = int(std::floor(std::clamp(position_, 0.0, std::max(0.0, count_ - 1.0))));
  for (int i = std::max(0, base - 1); i <= std::min(count_ - 1, base + 3); ++i) {
    const QPointer<QWidget> slot = kept.take(keys_(i));
    if (!slot) continue;
    QLayoutItem* item = slot->layout() ? slot->layout()->itemAt(0) : nullptr;
    QWidget* card = item ? item->widget() : nullptr;
    if (card && updater_ && updater_(card, i)) {
      built_.insert(i, slot);
      continue;
    }
    slot->hide();
    slot->deleteLater();
  }
  // What is left has no key near the front any more.
  for (const QPointer<QWidget>& slot : std::as_const(kept))
    if (slot) {
      slot->hide();
      slot->deleteLater();
    }
  layoutFront();
  update();
}

void HomeForYouStack::jumpTo(int target) {
  motion_->stop();
  setPosition(std::clamp(target, 0, std::max(0, count_ - 1)));
}

void HomeForYouStack::animateTo(int target, Clock::Duration duration, double (*curve)(double)) {
  motion_->stop();
  // Starts from wherever the stack is, even between cards. Both ends and the curve must be set
  // before the value is reset, because the valueChanged handler reads them.
  from_ = position_;
  to_ = std::clamp(target, 0, std::max(0, count_ - 1));
  curve_ = curve;
  motion_->setDuration(duration);
  motion_->setValue(0);
  motion_->forward();
}

bool HomeForYouStack::isAnimating() const { return motion_->isAnimating(); }

QWidget* HomeForYouStack::front() const {
  QWidget* card = built_.value(page());
  // The x check matters: a card held during a drag is not hidden but is parked at kAway, and must
  // not count as live.
  return card && card->x() == 0 && !card->isHidden() ? card : nullptr;
}

QWidget* HomeForYouStack::cardAt(int index) {
  QWidget* slot = built_.value(index);
  if (!slot) {
    slot = new QWidget(this);
    // refresh finds the slot again by this name.
    slot->setObjectName(keys_(index));
    auto* layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cards_(index));
    slot->move(kAway, 0);
    slot->hide();
    // Must follow addWidget, so that the card and its children get the event filter too.
    watch(slot);
    built_.insert(index, slot);
  }
  slot->resize(width(), slotHeight());
  return slot;
}

QPixmap HomeForYouStack::pictureOf(int index) {
  const auto found = pictures_.constFind(index);
  // Compared in device pixels, so a changed screen scale also makes the picture stale: 300x200 at
  // 1.5 needs 450x300.
  if (found != pictures_.constEnd() &&
      found->size() == QSize(width(), slotHeight()) * devicePixelRatioF())
    return *found;
  QWidget* card = cardAt(index);
  card->ensurePolished();
  // The slot may be hidden with its layout still pending after the resize; this places the
  // children before they are drawn.
  if (card->layout()) card->layout()->activate();
  QPixmap picture(QSize(width(), slotHeight()) * devicePixelRatioF());
  picture.setDevicePixelRatio(devicePixelRatioF());
  picture.fill(Qt::transparent);
  card->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  pictures_.insert(index, picture);
  return picture;
}

void HomeForYouStack::setPosition(double position) {
  position_ = position;
  layoutFront();
  update();
  const bool resting = std::abs(position_ - std::round(position_)) < 1e-6;
  const int now = page();
  // Reported only once the stack rests on a different card, so passing over cards or springing
  // back to the same one emits nothing.
  if (resting && !dragging_ && now != settled_ && count_ > 0) {
    settled_ = now;
    emit pageChanged(now);
  }
}

void HomeForYouStack::layoutFront() {
  // Drop the cards that are no longer near the front: at most five are built.
  const int base = int(std::floor(std::clamp(position_, 0.0, std::max(0.0, count_ - 1.0))));
  for (auto it = built_.begin(); it != built_.end();) {
    // Keeps the range that paintEvent draws, from one before the base card to three after it. The
    // picture goes with its card.
    if (it.key() < base - 1 || it.key() > base + 3 || !it.value()) {
      if (it.value()) {
        it.value()->hide();
        it.value()->deleteLater();
      }
      pictures_.remove(it.key());
      it = built_.erase(it);
    } else {
      ++it;
    }
  }
  const bool resting = std::abs(position_ - std::round(position_)) < 1e-6 && !dragging_;
  const int front = page();
  if (count_ == 0) return;
  cardAt(front);
  // Only the resting front card is live; the others are hidden (their pictures are drawn from
  // them all the same), so that no pointer, key or screen reader reaches them.
  for (auto it = built_.begin(); it != built_.end(); ++it) {
    if (!it.value()) continue;
    const bool live = it.key() == front && resting;
    // The card a drag began on keeps the press while the finger moves it (out of sight).
    const bool held = pressAt_ && pressedCard_ == it.key();
    it.value()->move(live ? 0 : kAway, 0);
    it.value()->setVisible(live || held);
    if (live) it.value()->raise();
  }
}

void HomeForYouStack::paintEvent(QPaintEvent*) {
  if (count_ == 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setClipRect(rect());
  const double h = height();
  const double v = std::clamp(position_, 0.0, double(count_ - 1));
  const int base = int(std::floor(v));
  const int front = page();
  const bool resting = std::abs(position_ - std::round(position_)) < 1e-6 && !dragging_;
  // Zero within the range. Pulled to -0.1 in a 400 px stack, every card moves down 40 px.
  const double shift = (v - position_) * h;
  const double slot = slotHeight();
  // Painted from the back, so that nearer cards cover those behind them.
  for (int i = std::min(base + 3, count_ - 1); i >= std::max(base - 1, 0); --i) {
    if (i == front && resting) continue;  // the live card shows itself
    const home_stack::CardPose pose = home_stack::poseOf(i - v, shift, h);
    if (pose.opacity <= 0) continue;
    painter.save();
    painter.setOpacity(pose.opacity);
    // Scales about the slot's bottom centre, so the bottom edge lands exactly dy below the slot
    // and the card behind shows there.
    painter.translate(width() / 2.0, slot + pose.dy);
    painter.scale(pose.scale, pose.scale);
    painter.translate(-width() / 2.0, -slot);
    painter.drawPixmap(0, 0, pictureOf(i));
    painter.restore();
  }
}

bool HomeForYouStack::event(QEvent* event) {
  // The cards behind are pictures: a new theme or font draws them again.
  if (event->type() == themeChangeEventType() || event->type() == QEvent::PaletteChange ||
      event->type() == QEvent::FontChange) {
    pictures_.clear();
    update();
  }
  return QWidget::event(event);
}

void HomeForYouStack::resizeEvent(QResizeEvent*) {
  pictures_.clear();
  // Resizes the front card at once; the others get the new size when their picture is next taken.
  layoutFront();
}

void HomeForYouStack::watch(QWidget* widget) {
  widget->installEventFilter(this);
  // Covers the children present now; ones added later are caught by ChildAdded in eventFilter.
  for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
}

bool HomeForYouStack::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      // A press the child ignores travels on to its parents, so one press can emit this more than
      // once.
      emit pressed();
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // Global coordinates are needed because the card is moved to kAway once the drag starts,
      // which would make local ones jump.
      pressAt_ = mouse->globalPosition();
      pressPosition_ = position_;
      pressedCard_ = page();
      motion_->stop();
      break;
    }
    case QEvent::MouseMove: {
      // A positive slot height also means height() is not zero in the division below.
      if (!pressAt_ || slotHeight() <= 0) break;
      const double dy = static_cast<QMouseEvent*>(event)->globalPosition().y() - pressAt_->y();
      if (!dragging_ && std::abs(dy) < kDragSlop) break;
      // Set before setPosition, so that a whole position crossed in mid-drag does not count as
      // resting.
      dragging_ = true;
      // The finger moves the front card; past either end it gives a little.
      setPosition(pressPosition_ - dy / height());
      return true;
    }
    case QEvent::MouseButtonRelease:
      pressAt_.reset();
      if (dragging_) {
        // Cleared before the animation, or its end would never count as resting and pageChanged
        // would not come.
        dragging_ = false;
        // One drag turns one card at most: pressed at 1 and let go at 2.6, it rounds to 3 but is
        // held to 2.
        const int target =
            std::clamp(int(std::lround(position_)), int(std::floor(pressPosition_)) - 1,
                       int(std::ceil(pressPosition_)) + 1);
        animateTo(target, std::chrono::milliseconds(280), Ease::outCubic);
        return true;  // a drag is no tap
      }
      break;
    case QEvent::ChildAdded:
      if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
        child->installEventFilter(this);
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void HomeForYouStack::mousePressEvent(QMouseEvent* event) {
  // A press on the stack's own room (between and under the cards) is a touch too.
  emit pressed();
  QWidget::mousePressEvent(event);
}

void HomeForYouStack::wheelEvent(QWheelEvent* event) {
  emit pressed();
  event->accept();
  // Small touchpad deltas add up until they reach 120, one notch of a common wheel: three of 40
  // make a step. They keep adding up during an animation, and what exceeds a step is dropped.
  wheel_ += event->angleDelta().y();
  if (std::abs(wheel_) < 120 || motion_->isAnimating()) return;
  const int step = wheel_ < 0 ? 1 : -1;
  wheel_ = 0;
  animateTo(page() + step, std::chrono::milliseconds(280), Ease::outCubic);
}

void HomeForYouStack::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Down || event->key() == Qt::Key_PageDown ||
      event->key() == Qt::Key_Up || event->key() == Qt::Key_PageUp) {
    emit pressed();
    const bool down = event->key() == Qt::Key_Down || event->key() == Qt::Key_PageDown;
    // Counts from the nearest card, not from the target of a running animation; animateTo keeps
    // the result in range at either end.
    animateTo(page() + (down ? 1 : -1), std::chrono::milliseconds(280), Ease::outCubic);
    return;
  }
  QWidget::keyPressEvent(event);
}
