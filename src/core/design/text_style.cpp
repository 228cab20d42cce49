#include "core/design/text_style.h"

#include "core/design/brivo_fonts.h"

void setLogicalPixelSize(QFont& font, qreal px) {
  // Qt has no fractional pixel size; a point is 4/3 logical pixels at the 96-dpi logical
  // resolution that Qt reports for scaled screens.
  font.setPointSizeF(px * 0.75);
}

QFont TextStyle::font() const {
  QFont f(brivoFontFamily());
  setLogicalPixelSize(f, size);
  f.setWeight(QFont::Weight(weight));
  f.setItalic(italic);
  // Set even when zero: a painter resolves unset properties against the widget's own font.
  f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  f.setWordSpacing(0);
  f.setKerning(true);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

TextStyle TextStyle::withColor(const QColor& c) const {
  TextStyle s = *this;
  s.color = c;
  return s;
}

TextStyle TextStyle::withSize(qreal px) const {
  TextStyle s = *this;
  s.size = px;
  return s;
}

TextStyle TextStyle::withWeight(int w) const {
  TextStyle s = *this;
  s.weight = w;
  return s;
}

TextStyle displayStyle(const QColor& color, qreal size) {
  return TextStyle{
      .size = size, .weight = 300, .letterSpacing = -0.5, .lineHeight = 1.25, .color = color};
}
