#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// How a run of text looks: sizes are logical pixels; a line height of 0 keeps the font's own.
struct TextStyle {
  qreal size = 14;
  int weight = 400;
  qreal letterSpacing = 0;
  qreal lineHeight = 0;  // a multiple of the size
  QColor color;          // invalid: the painter's or the widget's ink
  bool italic = false;

  QFont font() const;
  TextStyle withColor(const QColor& c) const;
  TextStyle withSize(qreal s) const;
  TextStyle withWeight(int w) const;
  bool operator==(const TextStyle&) const = default;
};

// The light display type of large screen titles.
TextStyle displayStyle(const QColor& color, qreal size);

// A QFont for a size given in logical pixels (fractional sizes kept).
void setLogicalPixelSize(QFont& font, qreal px);
