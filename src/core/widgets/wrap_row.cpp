/*
 * Lays children out in lines through place(), which measures and, when asked, also moves them.
 * Height queries only measure, while a resize, and replace() or setCentred() on a visible row,
 * move the children.
 */
#include "core/widgets/wrap_row.h"

#include <algorithm>

WrapRow::WrapRow(int gap, QWidget* parent) : WrapRow(gap, gap, parent) {}

WrapRow::WrapRow(int gap, int runGap, QWidget* parent)
    : QWidget(parent), gap_(gap), runGap_(runGap) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void WrapRow::add(QWidget* child) {
  child->setParent(this);
  items_.append(child);
  updateGeometry();
}

void WrapRow::replace(QWidget* old, QWidget* with) {
  const qsizetype at = items_.indexOf(old);
  if (at < 0) {
    add(with);
    return;
  }
  with->setParent(this);
  items_[at] = with;
  old->hide();
  old->deleteLater();
  if (isVisible()) {
    with->show();
    place(width(), true);
  }
  updateGeometry();
}

void WrapRow::setCentred(bool centred) {
  centred_ = centred;
  if (isVisible()) place(width(), true);
}

int WrapRow::place(int width, bool move) const {
  struct Placed {
    QWidget* widget;
    int x;
    QSize size;
  };
  QList<Placed> line;
  int x = 0, y = 0, lineHeight = 0;
  const auto endLine = [&] {
    if (move)
      for (const Placed& p : line)
        p.widget->setGeometry(p.x, y + (centred_ ? (lineHeight - p.size.height()) / 2 : 0),
                              p.size.width(), p.size.height());
    line.clear();
  };
  for (QWidget* w : items_) {
    if (w->isHidden() && !move) continue;
    const QSize s = w->sizeHint();
    const int itemWidth = std::min(s.width(), std::max(width, 1));
    // The first child of a line never wraps, which avoids an empty line when it fills the width.
    // The gap after the last child does not count: with width 100 and gap 8, two children of 46
    // fit exactly, as 54 + 46 = 100.
    if (x > 0 && x + itemWidth > width) {
      endLine();
      y += lineHeight + runGap_;
      x = 0;
      lineHeight = 0;
    }
    line.append({w, x, QSize(itemWidth, s.height())});
    x += itemWidth + gap_;
    lineHeight = std::max(lineHeight, s.height());
  }
  endLine();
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
