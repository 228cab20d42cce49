/*
 * Paints a one- or two-line hint and animates its changes with a single clock value that runs from
 * 0 to 1. setText() moves the current text to old_ and restarts the clock; each new value repaints
 * the widget, and paintEvent() places both texts from that same value. When the clock completes,
 * old_ is cleared and only the new text remains. Painting and visibleLines() share linesOf(), so
 * both break the text alike.
 */
#include "features/settings/presentation/widgets/rotating_hint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include "core/design/design_context.h"

RotatingHint::RotatingHint(const QString& text, const TextStyle& style, StyledText::ColorFn color,
                           const QString& prefix, QWidget* parent)
    : QWidget(parent),
      text_(text),
      style_(style),
      color_(std::move(color)),
      prefix_(prefix),
      change_(new ClockAnimation(this, kChange)) {
  // Clicks pass through to whatever lies under the hint, such as the field it is placed over.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_TranslucentBackground);
  // 1 means at rest. Starting at 0 would leave the first text at zero opacity, since nothing runs
  // the clock until setText() is called.
  change_->setValue(1);
  connect(change_, &ClockAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  connect(change_, &ClockAnimation::completed, this, [this] { old_.clear(); });
}

void RotatingHint::setText(const QString& text) {
  // Told apart by their content: the same text again changes nothing.
  if (text == text_) return;
  // Saved before text_ is overwritten. A change that arrives during another one replaces the
  // earlier old text, so no more than two texts are ever painted.
  old_ = text_;
  text_ = text;
  if (animationsDisabled(this)) {
    // The clock does not run here, so the end state is set by hand: no old text, and the new one
    // at rest.
    old_.clear();
    change_->setValue(1);
    update();
    return;
  }
  change_->setValue(0);
  change_->forward();
}

void RotatingHint::setTextStyle(const TextStyle& style) {
  style_ = style;
  updateGeometry();
  update();
}

qreal RotatingHint::progress() const { return change_->value(); }

qreal RotatingHint::prefixWidth() const {
  return prefix_.isEmpty() ? 0 : QFontMetricsF(style_.font()).horizontalAdvance(prefix_);
}

QStringList RotatingHint::linesOf(const QString& text, qreal width) const {
  QStringList lines;
  if (text.isEmpty() || width <= 0) return lines;
  const QFont font = style_.font();
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // With kMaxLines at 2 this holds once one line is stored. The second line then only supplies
    // its start position, and everything from there on is elided as one piece.
    if (lines.size() == kMaxLines - 1) {
      // The last line keeps the rest of the text, cut with an ellipsis where it does not fit.
      lines << QFontMetricsF(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
      break;
    }
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines;
}

QStringList RotatingHint::visibleLines() const { return linesOf(text_, width() - prefixWidth()); }

// Asks for a single unwrapped line; a style without a line height falls back to the font's own
// spacing.
QSize RotatingHint::sizeHint() const {
  const QFontMetricsF fm(style_.font());
  const qreal line = style_.lineHeight > 0 ? style_.lineHeight * style_.size : fm.lineSpacing();
  return QSize(qCeil(prefixWidth() + fm.horizontalAdvance(text_)), qCeil(line));
}

void RotatingHint::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setClipRect(rect());
  const QFont font = style_.font();
  const QFontMetricsF fm(font);
  const qreal lineBox = style_.lineHeight > 0 ? style_.lineHeight * style_.size : fm.lineSpacing();
  // Centres the font's height in the line box: a box of 20, a height of 16 and an ascent of 12 put
  // the baseline at 2 + 12 = 14.
  const qreal baseline = (lineBox - fm.height()) / 2 + fm.ascent();
  QColor color = color_ ? color_(AppPalette::of(this)) : AppPalette::of(this).muted;
  p.setFont(font);
  p.setPen(color);
  const qreal left = prefixWidth();
  if (!prefix_.isEmpty()) p.drawText(QPointF(0, baseline), prefix_);
  const qreal room = width() - left;
  const auto drawBlock = [&](const QString& text, qreal dy, qreal opacity) {
    if (opacity <= 0) return;
    p.save();
    p.setOpacity(opacity);
    const QStringList lines = linesOf(text, room);
    for (int i = 0; i < lines.size(); ++i)
      p.drawText(QPointF(left, dy + baseline + i * lineBox), lines[i]);
    p.restore();
  };
  const qreal t = change_->value();
  if (!old_.isEmpty() && t < 1) {
    const qreal out = Ease::inCubic(t);
    const qreal oldHeight = linesOf(old_, room).size() * lineBox;
    // With two old lines of 20 and out at 0.25, the old text sits 10 higher at opacity 0.75.
    drawBlock(old_, -out * oldHeight, 1 - out);
  }
  const qreal in = Ease::outCubic(t);
  const qreal newHeight = std::max<qreal>(1, linesOf(text_, room).size()) * lineBox;
  drawBlock(text_, (1 - in) * newHeight, in);
}
