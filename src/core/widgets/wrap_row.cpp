#include "core/widgets/wrap_row.h"

#include <algorithm>

WrapRow::WrapRow(int gap, QWidget* parent) : QWidget(parent), gap_(gap) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void WrapRow::add(QWidget* child) {
  child->setParent(this);
  items_.append(child);
  updateGeometry();
}

int WrapRow::place(int width, bool move) const {
  int x = 0, y = 0, lineHeight = 0;
  for (QWidget* w : items_) {
    if (w->isHidden() && !move) continue;
    const QSize s = w->sizeHint();
    const int itemWidth = std::min(s.width(), std::max(width, 1));
    if (x > 0 && x + itemWidth > width) {
      y += lineHeight + gap_;
      x = 0;
      lineHeight = 0;
    }
    if (move) w->setGeometry(x, y, itemWidth, s.height());
    x += itemWidth + gap_;
    lineHeight = std::max(lineHeight, s.height());
  }
  return y + lineHeight;
}

int WrapRow::heightForWidth(int width) const { return place(width, false); }

QSize WrapRow::sizeHint() const {
  int w = 0;
  for (QWidget* item : items_) w += item->sizeHint().width() + gap_;
  w = std::max(0, w - gap_);
  return {w, heightForWidth(std::max(w, 1))};
}

QSize WrapRow::minimumSizeHint() const { return {0, heightForWidth(width() > 0 ? width() : 1)}; }

void WrapRow::resizeEvent(QResizeEvent*) { place(width(), true); }
