/*
 * Both widgets paint a code point through paintIconGlyph() and look up the palette on each paint,
 * so a stored colour never goes stale. The view takes its size and colour from its maker; the
 * button adds the ink of Tappable and a click callback.
 */
#include "features/calls/parts/glyphs.h"

#include <QPainter>

#include "core/design/brivo_icons.h"

GlyphView::GlyphView(char32_t codepoint, qreal size, ColorFn color, QWidget* parent)
    : QWidget(parent), codepoint_(codepoint), size_(size), color_(std::move(color)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(sizeHint());
}

void GlyphView::setCodepoint(char32_t codepoint) {
  codepoint_ = codepoint;
  update();
}

// The size is rounded up so that a fractional mark is not cut: 21.5 gives a widget of 22 by 22.
QSize GlyphView::sizeHint() const { return {int(std::ceil(size_)), int(std::ceil(size_))}; }

void GlyphView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const AppPalette palette = AppPalette::of(this);
  // An empty colour function falls back to the palette's ink.
  paintIconGlyph(p, rect(), codepoint_, color_ ? color_(palette) : palette.ink, size_,
                 IconStyle::rounded);
}

GlyphButton::GlyphButton(char32_t codepoint, const QString& tooltip, std::function<void()> onTap,
                         QWidget* parent)
    : Tappable(parent), codepoint_(codepoint) {
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setFixedSize(sizeHint());
  connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
}

void GlyphButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette palette = AppPalette::of(this);
  QPainterPath circle;
  circle.addEllipse(QRectF(rect()));
  paintInk(p, circle, palette.ink);
  paintIconGlyph(p, rect(), codepoint_, palette.ink, 22, IconStyle::rounded);
}
