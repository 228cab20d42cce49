/*
 * Measures and paints a line by splitting it into runs of digits and runs of other characters.
 * Digits advance by one shared cell width, while other runs keep their natural advance. Measuring
 * and painting walk the same runs with the same font, and they must stay in step or the text would
 * no longer end at the right edge.
 */
#include "core/design/tabular_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Runs of figures and of everything else, in order.
template <class Fn>
void eachRun(const QString& text, Fn&& fn) {
  qsizetype start = 0;
  while (start < text.size()) {
    const bool digits = text[start].isDigit();
    // The character at start matches its own kind, so each run has at least one character and the
    // loop ends. "9 of 12" gives "9", " of " and "12".
    qsizetype end = start;
    while (end < text.size() && text[end].isDigit() == digits) ++end;
    fn(QStringView(text).mid(start, end - start), digits);
    start = end;
  }
}

}  // namespace

TabularText::TabularText(const TextStyle& style, ColorFn color, QWidget* parent)
    : StyledText(QString(), style, std::move(color), parent) {
  setMaxLines(1);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

void TabularText::setReserved(const QString& widest) {
  if (widest == reserved_) return;
  reserved_ = widest;
  // The size hint depends on the reserved text, so the layout has to ask for it again.
  updateGeometry();
  update();
}

qreal TabularText::figureCell() const {
  const QFontMetricsF metrics(textStyle().font());
  qreal cell = 0;
  for (char digit = '0'; digit <= '9'; ++digit)
    cell = std::max(cell, metrics.horizontalAdvance(QLatin1Char(digit)));
  return cell;
}

qreal TabularText::tabularWidth(const QString& value) const {
  const QFontMetricsF metrics(textStyle().font());
  const qreal cell = figureCell();
  qreal width = 0;
  // With a cell of 8, "10 of 12" takes 4 × 8 plus the advance of " of ".
  eachRun(value, [&](QStringView run, bool digits) {
    width += digits ? cell * run.size() : metrics.horizontalAdvance(run.toString());
  });
  return width;
}

QSize TabularText::sizeHint() const {
  const QMargins m = contentsMargins();
  const qreal width = std::max(tabularWidth(text()), tabularWidth(reserved_));
  // Rounding up keeps a fractional width from cutting off the last figure.
  return {int(std::ceil(width)) + m.left() + m.right(),
          int(std::ceil(textLineBox(textStyle()))) + m.top() + m.bottom()};
}

void TabularText::paintEvent(QPaintEvent*) {
  if (text().isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::Antialiasing);
  const QFont font = textStyle().font();
  p.setFont(font);
  p.setPen(currentColor());
  const QFontMetricsF metrics(font);
  const QRect area = contentsRect();
  const qreal box = textLineBox(textStyle());
  // A line box taller than the area starts at its top instead of above it.
  const qreal baseline =
      area.top() + std::max<qreal>(0, (area.height() - box) / 2.0) + textBaselineInBox(textStyle());
  const qreal cell = figureCell();
  // QRect::right() is left + width - 1, hence the + 1. With 60 pixels of room and a 52-pixel text,
  // drawing starts 8 pixels in.
  qreal x = area.right() + 1 - tabularWidth(text());
  eachRun(text(), [&](QStringView run, bool digits) {
    if (!digits) {
      const QString part = run.toString();
      p.drawText(QPointF(x, baseline), part);
      x += metrics.horizontalAdvance(part);
      return;
    }
    for (const QChar digit : run) {
      // Each figure in the middle of its cell.
      p.drawText(QPointF(x + (cell - metrics.horizontalAdvance(digit)) / 2, baseline),
                 QString(digit));
      x += cell;
    }
  });
}
