/*
 * Shows a repeating strip of items that moves by itself, by drag or by wheel. Whole-number
 * positions run endlessly both ways and map to items by remainder; offset_ says which pixel of the
 * strip lies at the left edge. Drift, drag and wheel all go through setOffset, and relayout then
 * builds, moves or drops the item widgets. held_ stops the drift from a press until the resume
 * delay after release has passed, and syncDrift alone decides whether the ticker starts.
 */
#include "core/design/drifting_row.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>

#include "core/design/design_context.h"
#include "core/platform/system_appearance.h"

namespace {
// C++ division rounds towards zero, which would put position -1 of 3 items into cycle 0; this
// gives -1.
qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}  // namespace

DriftingRow::DriftingRow(int count, ItemBuilder builder, DriftingRowOptions options,
                         QWidget* parent)
    : QWidget(parent),
      count_(count),
      builder_(std::move(builder)),
      options_(options),
      offset_(-options.leadIn),
      ticker_(this, [this](std::chrono::microseconds elapsed) {
        // The ticker reports the time since it started, so the step is the difference from the
        // last report. At speed 24 a frame of 16,667 µs moves the row about 0.4 px; offset_ keeps
        // the fraction.
        const auto delta = elapsed - lastElapsed_;
        lastElapsed_ = elapsed;
        setOffset(offset_ + delta.count() * options_.speed / 1'000'000.0);
      }) {
  setObjectName(QStringLiteral("drifting-row"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TranslucentBackground);
  // Has to come before the fixed height, which is taken from the tallest item measured here.
  measure();
  setFixedHeight(sizeHint().height());
}

// Builds each item once, reads its size and deletes it again. If there is nothing to measure,
// cycle_ stays 0 and relayout does nothing.
void DriftingRow::measure() {
  widths_.clear();
  prefix_.clear();
  cycle_ = 0;
  itemHeight_ = 0;
  if (count_ < 1 || !builder_) return;
  // Copies that are not originals carry no keys, so measuring with them is harmless.
  for (int i = 0; i < count_; ++i) {
    std::unique_ptr<QWidget> probe(builder_(i, false));
    // What a layout would give it: its hint within its own limits.
    const QSize s = probe ? probe->sizeHint()
                                .expandedTo(probe->minimumSize())
                                .boundedTo(probe->maximumSize())
                                .expandedTo(QSize(0, 0))
                          : QSize();
    // Widths 50 and 70 with a gap of 8 give starts 0 and 58 and a cycle of 136. The last item's
    // gap counts too, so copies join evenly.
    prefix_.append(cycle_);
    widths_.append(std::max(0, s.width()));
    cycle_ += std::max(0, s.width()) + options_.itemGap;
    itemHeight_ = std::max(itemHeight_, s.height());
  }
}

// The remainder of a negative position is negative, hence the added count: with 2 items, -1 maps
// to item 1. Needs count_ to be at least 1.
int DriftingRow::itemAt(qint64 position) const {
  return int(((position % count_) + count_) % count_);
}

// With starts 0 and 58 and a cycle of 136, position -1 lies at -136 + 58 = -78.
qreal DriftingRow::leftOf(qint64 position) const {
  const qint64 cycles = floorDiv(position, count_);
  return cycles * cycle_ + prefix_[itemAt(position)];
}

void DriftingRow::setOffset(qreal offset) {
  offset_ = offset;
  relayout();
}

// Jumps to the cycle holding the offset, then steps to the first item in view. With 2 items, a
// cycle of 136 and an offset of 150 it begins at position 2, whose left edge is 136.
void DriftingRow::relayout() {
  if (count_ < 1 || cycle_ <= 0) return;
  // The first position whose item (with its gap) reaches into view.
  qint64 first = floorDiv(qint64(std::floor(offset_ / cycle_)), 1) * count_;
  while (leftOf(first) > offset_) --first;
  while (leftOf(first) + widths_[itemAt(first)] + options_.itemGap <= offset_) ++first;
  QMap<qint64, QWidget*> keep;
  for (qint64 pos = first; leftOf(pos) < offset_ + width(); ++pos) {
    // Taking the widget out of children_ means that whatever is left there after the loop has
    // scrolled out of view.
    QWidget* w = children_.take(pos);
    if (!w) {
      // Positions 0 to count_ - 1 are the originals; copies on either side get false.
      w = builder_(itemAt(pos), pos >= 0 && pos < count_);
      if (!w) continue;
      w->setParent(this);
      watch(w);
      w->show();
    }
    const int item = itemAt(pos);
    w->setGeometry(qRound(leftOf(pos) - offset_), options_.verticalPadding, qRound(widths_[item]),
                   itemHeight_);
    keep.insert(pos, w);
  }
  // Items that scrolled out of view are let go.
  for (QWidget* gone : std::as_const(children_)) gone->deleteLater();
  // The leftovers went through deleteLater, not delete, because a drag can lead here from within
  // an item's own event delivery.
  children_ = keep;
}

// QMap iterates by ascending key, which gives the left-to-right order.
QList<DriftingRow::Placed> DriftingRow::placed() const {
  QList<Placed> out;
  for (auto it = children_.cbegin(); it != children_.cend(); ++it)
    out.append({it.key(), itemAt(it.key()), it.key() >= 0 && it.key() < count_, it.value()->x(),
                it.value()});
  return out;
}

void DriftingRow::watch(QWidget* item) {
  // The row hears presses and drags on its items without taking them away.
  item->installEventFilter(this);
  for (QWidget* inner : item->findChildren<QWidget*>()) inner->installEventFilter(this);
}

void DriftingRow::syncDrift() {
  auto appearance = appearanceOf(this);
  const bool drift = !held_ && count_ >= 1 && options_.enabled && isVisible() &&
                     appearance->animationsEnabled() && !appearance->accessibleNavigation();
  if (drift && !ticker_.isRunning()) {
    // A fresh start counts from zero again; an old value here would make the first step negative
    // and pull the row back.
    lastElapsed_ = std::chrono::microseconds(0);
    ticker_.start();
  } else if (!drift && ticker_.isRunning()) {
    ticker_.stop();
  }
}

void DriftingRow::hold() {
  // Done even when already held, so that a pending resume cannot start the drift during a second
  // press.
  resume_.cancel();
  if (held_) return;
  held_ = true;
  syncDrift();
}

// held_ stays true until the delay is over, and a further release starts the delay anew.
void DriftingRow::letGo() {
  resume_.cancel();
  resume_ = clockOf(this)->singleShot(options_.resumeDelay, [this] {
    held_ = false;
    syncDrift();
  });
}

// Below the drag distance the press may still be a tap. After that the offset follows from the
// press point: pressed at x 200 with offset 100, moving to 170 gives 130.
void DriftingRow::dragTo(qreal x) {
  if (!dragging_ && std::abs(x - dragStartX_) >= QApplication::startDragDistance())
    dragging_ = true;
  if (dragging_) setOffset(dragStartOffset_ - (x - dragStartX_));
}

bool DriftingRow::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded:
      // Parts an item grows later are heard too.
      if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
        watch(child);
      break;
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      pressed_ = true;
      dragging_ = false;
      // The event's own position is relative to the item, which moves during the drag, so it is
      // mapped to the row through global coordinates.
      dragStartX_ = mapFromGlobal(e->globalPosition()).x();
      dragStartOffset_ = offset_;
      hold();
      break;
    }
    case QEvent::MouseMove:
      if (pressed_) dragTo(mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition()).x());
      break;
    case QEvent::MouseButtonRelease: {
      // Remembered before the flags are cleared, as it decides below whether the release reaches
      // the item.
      const bool wasDrag = dragging_;
      pressed_ = false;
      dragging_ = false;
      letGo();
      if (wasDrag) {
        // A drag over an item is not a tap on it.
        if (auto* button = qobject_cast<QAbstractButton*>(watched)) button->setDown(false);
        // Swallowing the release keeps the button from clicking; as it will not see the release,
        // its pressed state was cleared by hand.
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

// Serves presses in the gaps between items. Presses that an item ignores arrive here as well and
// set the same values again.
void DriftingRow::mousePressEvent(QMouseEvent* event) {
  pressed_ = true;
  dragging_ = false;
  dragStartX_ = event->position().x();
  dragStartOffset_ = offset_;
  hold();
}

void DriftingRow::mouseMoveEvent(QMouseEvent* event) {
  if (pressed_) dragTo(event->position().x());
}

void DriftingRow::mouseReleaseEvent(QMouseEvent*) {
  pressed_ = false;
  dragging_ = false;
  letGo();
}

void DriftingRow::wheelEvent(QWheelEvent* event) {
  const QPoint pixels = event->pixelDelta();
  const QPoint angle = event->angleDelta();
  qreal delta = 0;
  if (!pixels.isNull())
    delta = pixels.x() != 0 ? pixels.x() : pixels.y();
  else
    delta = (angle.x() != 0 ? angle.x() : angle.y()) / 8.0 * 2;  // about 30 px a notch
  // A notch of -120 gives a delta of -30 and moves the offset on by 30. The wheel does not hold
  // the row, so the drift goes on.
  setOffset(offset_ - delta);
  event->accept();
}

void DriftingRow::resizeEvent(QResizeEvent*) { relayout(); }

// The appearance is looked up on first show, when the row sits in its widget tree and a scope
// above can be found. The stored connection keeps later shows from connecting twice.
void DriftingRow::showEvent(QShowEvent*) {
  if (!appearance_)
    appearance_ = connect(appearanceOf(this).get(), &SystemAppearance::changed, this,
                          &DriftingRow::syncDrift);
  relayout();
  syncDrift();
}

// held_ and the resume delay are left as they are; the next show runs syncDrift again.
void DriftingRow::hideEvent(QHideEvent*) { ticker_.stop(); }

QSize DriftingRow::sizeHint() const {
  return QSize(320, itemHeight_ + 2 * options_.verticalPadding);
}

// Width 0 lets a layout squeeze the row as far as it likes; the height stays that of the items
// plus padding.
QSize DriftingRow::minimumSizeHint() const {
  return QSize(0, itemHeight_ + 2 * options_.verticalPadding);
}
