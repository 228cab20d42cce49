/*
 * Paints a clickable label with an optional icon and runs a replaceable action on click. The
 * action also decides the enabled state, which in turn selects the full or faded colour and
 * whether ink is painted. Measuring and painting share the same font and icon helpers, so the size
 * hint matches what is drawn.
 */
#include "core/widgets/text_action.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include "core/design/app_theme.h"
#include "core/design/text_style.h"

namespace {
constexpr qreal kPaddingH = 10;
constexpr int kHeight = 36;
constexpr qreal kIconGap = 6;
}  // namespace

TextAction::TextAction(const QString& label, std::function<void()> onTap, TextActionStyle style,
                       QWidget* parent)
    : Tappable(parent), style_(std::move(style)) {
  setText(label);
  setAccessibleName(label);
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Reads onTap_ at the time of the click, so setOnTap can swap the action without reconnecting.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onTap_) onTap_();
  });
  setOnTap(std::move(onTap));
}

void TextAction::setOnTap(std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  // An empty function disables the button, and a later non-empty one enables it again.
  setEnabled(static_cast<bool>(onTap_));
  update();
}

QColor TextAction::currentColor() const {
  const AppPalette palette = AppPalette::of(this);
  const QColor color = style_.color ? style_.color(palette) : palette.ink;
  return isEnabled() ? color : ColorFade::fade(color, ThemeMetrics::disabledFillOpacity);
}

QFont TextAction::labelFont() const {
  return TextStyle{.size = style_.fontSize, .weight = style_.weight}.font();
}

qreal TextAction::iconSize() const { return style_.fontSize + 4; }

qreal TextAction::iconRoom() const { return style_.icon ? iconSize() + kIconGap : 0; }

QSize TextAction::sizeHint() const {
  const QFontMetricsF fm(labelFont());
  // At font size 14 an icon takes 18 + 6 = 24, so a label 50.3 wide needs 50.3 + 24 + 20 = 94.3,
  // rounded up to 95.
  return {qCeil(fm.horizontalAdvance(text()) + iconRoom() + 2 * kPaddingH), kHeight};
}

void TextAction::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor color = currentColor();
  if (isEnabled()) paintInk(p, roundedPath(rect(), 10), color);
  QFont font = labelFont();
  font.setUnderline(style_.underlined);
  const QFontMetricsF fm(font);
  p.setFont(font);
  p.setPen(color);
  if (style_.icon) {
    const qreal size = iconSize();
    paintIcon(p, QRectF(kPaddingH, (height() - size) / 2, size, size), *style_.icon, color, size);
  }
  const qreal x = kPaddingH + iconRoom();
  // A widget narrower than its hint gets an ellipsis instead of text running into the right
  // padding.
  const QString shown = fm.elidedText(text(), Qt::ElideRight, width() - x - kPaddingH);
  p.drawText(QPointF(x, height() / 2.0 + (fm.ascent() - fm.descent()) / 2), shown);
}
