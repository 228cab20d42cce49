#pragma once

#include <QColor>
#include <QPainterPath>
#include <QWidget>

// Three concentric rings on a 24-unit grid (radii 10, 6, 2; stroke 1.9), scaled to the size.
class TargetGlyph : public QWidget {
  Q_OBJECT
 public:
  TargetGlyph(qreal size, const QColor& color, QWidget* parent = nullptr);

  // The radii and stroke width of the rings at a size.
  static std::array<qreal, 3> radiiAt(qreal size);
  static qreal strokeAt(qreal size);

  void setColor(const QColor& color);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  qreal size_;
  QColor color_;
};

// Strokes a dashed oval or stadium inside a canvas (used inside custom-painted widgets).
class DashedOutlinePainter {
 public:
  QColor color;
  qreal strokeWidth = 1.2;
  qreal dashLength = 4;
  qreal gapLength = 3;
  bool oval = false;

  void paint(QPainter& painter, const QSizeF& size) const;
  bool shouldRepaint(const DashedOutlinePainter& old) const;

  // The outline inside a canvas deflated by half the stroke.
  QPainterPath outline(const QSizeF& size) const;
  // The dashes along every contour of a path: from 0, a dash of the dash length (or what is
  // left of the contour), then a gap, until the contour's end.
  static QPainterPath dashes(const QPainterPath& path, qreal dash, qreal gap);
};
