/*
 * Draws two kinds of line art: a ring target as a widget, and a dashed outline as a plain painter
 * for use on another widget's canvas. The target derives radii and stroke from its size at each
 * paint. The outline goes through three steps: outline builds the closed shape, dashes cuts it
 * into separate open pieces, and paint strokes those pieces with a solid pen.
 */
#include "core/design/glyphs.h"

#include <QPainter>
#include <cmath>

TargetGlyph::TargetGlyph(qreal size, const QColor& color, QWidget* parent)
    : QWidget(parent), size_(size), color_(color) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

std::array<qreal, 3> TargetGlyph::radiiAt(qreal size) {
  // Size 48 gives k = 2, so the radii become 20, 12 and 4.
  const qreal k = size / 24.0;
  return {10 * k, 6 * k, 2 * k};
}

qreal TargetGlyph::strokeAt(qreal size) { return 1.9 * size / 24.0; }

void TargetGlyph::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  update();
}

QSize TargetGlyph::sizeHint() const { return QSizeF(size_, size_).toSize(); }

void TargetGlyph::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(color_, strokeAt(size_)));
  p.setBrush(Qt::NoBrush);
  const QPointF c(width() / 2.0, height() / 2.0);
  for (qreal r : radiiAt(size_)) p.drawEllipse(c, r, r);
}

QPainterPath DashedOutlinePainter::outline(const QSizeF& size) const {
  // A pen is centred on its path, so without this inset half of the stroke would fall outside the
  // canvas.
  const QRectF r =
      QRectF(QPointF(0, 0), size)
          .adjusted(strokeWidth / 2, strokeWidth / 2, -strokeWidth / 2, -strokeWidth / 2);
  QPainterPath path;
  if (oval) {
    path.addEllipse(r);
  } else {
    const qreal radius = std::min(r.width(), r.height()) / 2;
    path.addRoundedRect(r, radius, radius);
  }
  return path;
}

QPainterPath DashedOutlinePainter::dashes(const QPainterPath& path, qreal dash, qreal gap) {
  QPainterPath out;
  if (dash <= 0) return out;
  for (const QPolygonF& contour : path.toSubpathPolygons()) {
    // Lengths along the flattened contour.
    QList<qreal> at{0};
    for (qsizetype i = 1; i < contour.size(); ++i)
      at.append(at.last() + QLineF(contour[i - 1], contour[i]).length());
    const qreal length = at.last();
    auto pointAt = [&](qreal d) {
      // Finds the first vertex beyond d, whose segment holds the point. The clamp keeps i - 1
      // valid and sends d equal to the full length, where no vertex lies beyond, to the last
      // segment.
      const auto it = std::upper_bound(at.begin(), at.end(), d);
      const qsizetype i = std::clamp<qsizetype>(it - at.begin(), 1, contour.size() - 1);
      const qreal seg = at[i] - at[i - 1];
      const qreal t = seg > 0 ? (d - at[i - 1]) / seg : 0;
      return contour[i - 1] + (contour[i] - contour[i - 1]) * t;
    };
    // With length 10, dash 4 and gap 3 the pieces run 0–4 and 7–10, the last one cut short.
    // Flattened vertices strictly inside a piece are added between its ends, so dashes follow the
    // curve instead of cutting across it.
    for (qreal d = 0; d < length; d += dash + gap) {
      const qreal end = std::min(d + dash, length);
      out.moveTo(pointAt(d));
      for (qsizetype i = 1; i < contour.size(); ++i)
        if (at[i] > d && at[i] < end) out.lineTo(contour[i]);
      out.lineTo(pointAt(end));
    }
  }
  return out;
}

void DashedOutlinePainter::paint(QPainter& painter, const QSizeF& size) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Flat caps keep each dash at its computed length; square or round caps would add half a stroke
  // at both ends and narrow the gaps.
  painter.setPen(QPen(color, strokeWidth, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(dashes(outline(size), dashLength, gapLength));
  painter.restore();
}

bool DashedOutlinePainter::shouldRepaint(const DashedOutlinePainter& old) const {
  return old.color != color || old.strokeWidth != strokeWidth || old.oval != oval;
}
