/*
 * Arranges child widgets in rows by hand, with no QLayout. One pass over the children, placeAt,
 * turns a width into rectangles; the height reported to the parent and the geometry set on resize
 * both come from it, so they agree for a given width. Insertion order is layout order, and
 * rectangle i belongs to child i.
 */
#include "features/calls/parts/wrap_box.h"

#include <QEvent>

WrapBox::WrapBox(int gap, QWidget* parent) : QWidget(parent), gap_(gap) {
  setAttribute(Qt::WA_TranslucentBackground);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void WrapBox::add(QWidget* child) {
  child->setParent(this);
  items_.append(child);
  child->show();
  updateGeometry();
}

QList<QRect> WrapBox::placeAt(int width) const {
  QList<QRect> boxes;
  int x = 0;
  int y = 0;
  int lineHeight = 0;
  for (QWidget* item : items_) {
    const QSize size = item->sizeHint().expandedTo(item->minimumSizeHint());
    const int w = std::min(size.width(), std::max(1, width));
    // A child at x = 0 stays put, so one wider than the row leaves no blank line above it. With
    // width 100, gap 8 and children 60 and 40 wide, the second would span 68 to 108, so it wraps.
    if (x > 0 && x + w > width) {
      x = 0;
      y += lineHeight + gap_;
      lineHeight = 0;
    }
    boxes.append(QRect(x, y, w, size.height()));
    x += w + gap_;
    lineHeight = std::max(lineHeight, size.height());
  }
  return boxes;
}

int WrapBox::heightForWidth(int width) const {
  int bottom = 0;
  // QRect::bottom() is y + height - 1, hence the + 1.
  for (const QRect& box : placeAt(width)) bottom = std::max(bottom, box.bottom() + 1);
  return bottom;
}

QSize WrapBox::sizeHint() const {
  int width = 0;
  for (QWidget* item : items_) width += item->sizeHint().width() + gap_;
  return {std::max(0, width - gap_), heightForWidth(width)};
}

QSize WrapBox::minimumSizeHint() const {
  int width = 0;
  for (QWidget* item : items_) width = std::max(width, item->minimumSizeHint().width());
  return {width, heightForWidth(std::max(width, this->width()))};
}

void WrapBox::resizeEvent(QResizeEvent*) {
  const QList<QRect> boxes = placeAt(width());
  for (int i = 0; i < items_.size(); ++i) items_[i]->setGeometry(boxes[i]);
}

bool WrapBox::event(QEvent* event) {
  // With no QLayout here, a child's changed size hint arrives as this event, so the children are
  // placed again even if the box keeps its size.
  if (event->type() == QEvent::LayoutRequest) {
    updateGeometry();
    resizeEvent(nullptr);
  }
  return QWidget::event(event);
}
