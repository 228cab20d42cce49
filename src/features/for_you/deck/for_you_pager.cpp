/*
 * Keeps one fractional position and derives the whole picture from it: place() drops pages that
 * fell out of the window, asks the builder for those that are absent and sets each at its offset.
 * Jumps, the turn animation and the wheel meet in setPosition, which announces a page once the
 * position rests on it. A wheel gesture moves the position directly, then hands over to the
 * animation once it goes quiet. refresh() re-sorts the built pages by key before placing them, so
 * a page can survive a change of index.
 */
#include "features/for_you/deck/for_you_pager.h"

#include <QEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/design/design_context.h"
#include "core/design/motion.h"

namespace for_you_pager {

int snapTarget(int start, double position) {
  // A share of exactly 0.15 turns the page, also when the sum lands a hair below it.
  constexpr double kSlack = 1e-9;
  const double distance = position - start;
  if (distance >= kSnapShare - kSlack) return start + 1;
  if (distance <= -kSnapShare + kSlack) return start - 1;
  return start;
}

int startPage(const std::optional<QString>& cardId, const QStringList& deckIds, int storedIndex) {
  if (cardId) {
    const qsizetype at = deckIds.indexOf(*cardId);
    if (at >= 0) return int(at);
  }
  // Must come before the clamp, whose upper bound would be -1 here, below its lower bound. With
  // three cards a stored 7 becomes 2.
  if (deckIds.isEmpty()) return storedIndex;
  return std::clamp(storedIndex, 0, int(deckIds.size()) - 1);
}

}  // namespace for_you_pager

namespace {

// The key a built page was made for.
constexpr auto kPageKey = "foryou-page-key";

// Built pages go at once from sight and from the focus chain; the objects go later.
void drop(QWidget* page) {
  page->hide();
  // Deferred because a page can be dropped while a handler of its own is still running.
  page->deleteLater();
}

}  // namespace

ForYouPager::ForYouPager(PageBuilder builder, PageKey key, PageUpdater updater, QWidget* parent)
    : QWidget(parent),
      builder_(std::move(builder)),
      key_(std::move(key)),
      updater_(std::move(updater)),
      turn_(new ClockAnimation(this, kTurn)) {
  setObjectName(QStringLiteral("foryou-pager"));
  connect(turn_, &ClockAnimation::valueChanged, this,
          [this](double t) { setPosition(turnFrom_ + (turnTo_ - turnFrom_) * Ease::outCubic(t)); });
}

ForYouPager::~ForYouPager() = default;

int ForYouPager::page() const { return int(std::lround(position_)); }

void ForYouPager::setCount(int count) {
  count_ = count;
  refresh();
}

QString ForYouPager::keyOf(int index) const { return key_ ? key_(index) : QString::number(index); }

// Forgetting the drag start also disarms a wheel timer still pending, since settleWheel() does
// nothing without one.
void ForYouPager::jumpTo(int target) {
  turn_->stop();
  dragStart_.reset();
  setPosition(std::clamp(target, 0, std::max(0, count_ - 1)));
}

void ForYouPager::animateTo(int target) {
  target = std::clamp(target, 0, std::max(0, count_ - 1));
  // Both ends are set before the animation restarts, as its value handler computes the position
  // from them. A turn begun midway starts from where the pager stands.
  turnFrom_ = position_;
  turnTo_ = target;
  turn_->stop();
  turn_->setValue(0);
  turn_->forward();
}

void ForYouPager::refresh() {
  QHash<QString, QPointer<QWidget>> built;
  for (const QPointer<QWidget>& page : std::as_const(pages_))
    if (page) built.insert(page->property(kPageKey).toString(), page);
  pages_.clear();
  const int first = std::max(0, int(std::floor(position_)) - 1);
  const int last = std::min(count_ - 1, int(std::ceil(position_)) + 1);
  for (int i = first; i <= last; ++i) {
    // Taking the page out leaves in `built` just those no longer near the front. If a card is
    // inserted above the current one, its page is found here under the next index.
    const QPointer<QWidget> page = built.take(keyOf(i));
    if (!page) continue;
    // Without an updater no built page is kept; place() builds the dropped ones again.
    if (updater_ && updater_(page, i))
      pages_.insert(i, page);
    else
      drop(page);
  }
  for (const QPointer<QWidget>& page : std::as_const(built))
    if (page) drop(page);
  place();
}

void ForYouPager::setPosition(double position) {
  position_ = position;
  place();
  const int now = page();
  // Pages merely passed during a turn are not announced, and neither is the first rest on page 0,
  // where settled_ starts.
  const bool resting = std::abs(position_ - now) < 1e-6;
  if (resting && now != settled_ && now < count_) {
    settled_ = now;
    emit pageChanged(now);
  }
}

void ForYouPager::place() {
  const int h = height();
  const int first = std::max(0, int(std::floor(position_)) - 1);
  // At position 1.4 the window is pages 0 to 3, at rest on 2 it is 1 to 3. With no pages last is
  // -1, so all built ones go.
  const int last = std::min(count_ - 1, int(std::ceil(position_)) + 1);
  for (auto it = pages_.begin(); it != pages_.end();) {
    if (it.key() < first || it.key() > last || !it.value()) {
      if (it.value()) drop(it.value());
      it = pages_.erase(it);
    } else {
      ++it;
    }
  }
  const int front = page();
  for (int i = first; i <= last; ++i) {
    QWidget* widget = pages_.value(i);
    if (!widget) {
      widget = builder_(i);
      widget->setParent(this);
      widget->setProperty(kPageKey, keyOf(i));
      watch(widget);
      pages_.insert(i, widget);
    }
    // At position 1.4 and height 500, page 2 lies 300 pixels down.
    widget->setGeometry(0, int(std::lround((i - position_) * h)), width(), h);
    // Only the page in front takes input; a page out of sight is hidden, so that neither the
    // keyboard nor a screen reader finds it.
    widget->setEnabled(i == front);
    widget->setVisible(std::abs(i - position_) < 1);
  }
}

void ForYouPager::watch(QWidget* widget) {
  widget->installEventFilter(this);
  for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
}

// Only listens: the press still reaches the widget it was meant for.
bool ForYouPager::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) emit pressed();
  if (event->type() == QEvent::ChildAdded)
    if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
      child->installEventFilter(this);
  return QWidget::eventFilter(watched, event);
}

void ForYouPager::resizeEvent(QResizeEvent*) { place(); }

void ForYouPager::wheelEvent(QWheelEvent* event) {
  const int h = height();
  if (count_ < 1 || h <= 0) return;
  const QPoint pixels = event->pixelDelta();
  // Without pixel deltas the angle counts as pixels: a notch of 120 on a page 600 high moves 0.2,
  // enough to turn it.
  const double delta = !pixels.isNull() ? pixels.y() : event->angleDelta().y();
  if (delta == 0) return;
  event->accept();
  turn_->stop();
  if (!dragStart_) dragStart_ = page();
  // Never further than one page per gesture, and never past either end.
  const double lowest = std::max(0, *dragStart_ - 1);
  const double highest = std::min(count_ - 1, *dragStart_ + 1);
  setPosition(std::clamp(position_ - delta / h, lowest, highest));
  wheelQuiet_ = clockOf(this)->singleShot(kWheelSettle, [this] { settleWheel(); });
}

void ForYouPager::settleWheel() {
  if (!dragStart_) return;
  // Emptying the start lets the next wheel event begin a new gesture.
  const int start = *std::exchange(dragStart_, std::nullopt);
  animateTo(for_you_pager::snapTarget(start, position_));
}
