/*
 * Shows one emoji as a widget of fixed size. The font size is set at construction and drives both
 * the box and the drawn face, while setEmoji can swap the text later, keeping the accessible name
 * in step and asking for a repaint.
 */
#include "core/design/emoji_glyph.h"

#include <QPainter>
#include <QtMath>

#include "core/design/text_style.h"

EmojiGlyph::EmojiGlyph(const QString& emoji, qreal size, QWidget* parent)
    : QWidget(parent), emoji_(emoji), size_(size) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(emoji);
}

QFont EmojiGlyph::font(qreal size) {
  QFont face(QStringLiteral("Noto Color Emoji"));
  setLogicalPixelSize(face, size);
  return face;
}

void EmojiGlyph::setEmoji(const QString& emoji) {
  if (emoji == emoji_) return;
  emoji_ = emoji;
  setAccessibleName(emoji);
  update();
}

QSize EmojiGlyph::sizeHint() const {
  // The box is 1.3 times the font size, rounded up: size 20 gives 26 × 26.
  const int side = qCeil(size_ * 1.3);
  return QSize(side, side);
}

void EmojiGlyph::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setFont(font(size_));
  p.drawText(rect(), Qt::AlignCenter, emoji_);
}
