#include "core/design/styled_text.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

#include "core/text/bounded_markdown.h"

StyledText::StyledText(const QString& text, const TextStyle& style, ColorFn color, QWidget* parent)
    : QWidget(parent),
      text_(textForLines(text, 0)),
      textCut_(text_.size() < text.size()),
      style_(style),
      color_(std::move(color)) {
  setAttribute(Qt::WA_TranslucentBackground);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setAccessibleName(text_);
}

void StyledText::setText(const QString& text) {
  const QString shown = textForLines(text, 0);
  if (shown == text_ && textCut_ == (shown.size() < text.size())) return;
  text_ = shown;
  textCut_ = shown.size() < text.size();
  forgetLayout();
  setAccessibleName(text_);
  updateGeometry();
  update();
}

void StyledText::setTextStyle(const TextStyle& style) {
  style_ = style;
  forgetLayout();
  updateGeometry();
  update();
}

void StyledText::setColorFn(ColorFn color) {
  color_ = std::move(color);
  update();
}

QColor StyledText::currentColor() const {
  const AppPalette p = AppPalette::of(this);
  if (color_) return color_(p);
  return style_.color.isValid() ? style_.color : p.ink;
}

void StyledText::setMaxLines(int n) {
  maxLines_ = std::max(0, n);
  forgetLayout();
  updateGeometry();
  update();
}

void StyledText::setScaleDown(bool on) {
  scaleDown_ = on;
  if (on) maxLines_ = 1;
  forgetLayout();
  updateGeometry();
  update();
}

void StyledText::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

qreal textLineBox(const TextStyle& style) {
  const QFontMetricsF fm(style.font());
  return style.lineHeight > 0 ? style.lineHeight * style.size : fm.ascent() + fm.descent();
}

qreal textBaselineInBox(const TextStyle& style) {
  const QFontMetricsF fm(style.font());
  return (textLineBox(style) - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
}

qreal StyledText::lineBox() const { return textLineBox(style_); }

qreal StyledText::baselineInBox() const { return textBaselineInBox(style_); }

qreal StyledText::firstBaseline() const { return baselineInBox(); }

void StyledText::forgetLayout() {
  naturalWidth_ = -1;
  laid_.clear();
  shaped_.reset();
}

qreal StyledText::naturalWidth() const {
  if (naturalWidth_ >= 0) return naturalWidth_;
  const QFontMetricsF fm(style_.font());
  qreal w = 0;
  // A paragraph longer than a line can be is as wide as the longest line.
  for (const QString& paragraph : textForLines(text_, maxLines_).split(QLatin1Char('\n')))
    w = std::max(w, fm.horizontalAdvance(textForLines(paragraph, 1)));
  naturalWidth_ = std::ceil(w);
  return naturalWidth_;
}

namespace {

// One line at the width, cut with an ellipsis when it does not fit or when more text follows.
TextLine elided(const QFontMetricsF& fm, QString line, qreal width, bool more) {
  if (more) line += QChar(0x2026);
  const QString shown = fm.elidedText(line, Qt::ElideRight, width);
  return {shown, fm.horizontalAdvance(shown)};
}

// One line: newlines read as spaces, cut at the end.
QList<TextLine> oneLine(const QString& text, const QFontMetricsF& fm, qreal width, bool* cut) {
  const QString shown = textForLines(text, 1);
  const bool shortened = shown.size() < text.size();
  QString single = shown;
  single.replace(QLatin1Char('\n'), QLatin1Char(' '));
  const qreal natural = fm.horizontalAdvance(single);
  if (!shortened && natural <= width + 0.01) return {{single, natural}};
  if (cut) *cut = true;
  // Past the width the ellipsis takes the place of the rest; within it, it follows the text.
  return {elided(fm, single, width, shortened && natural <= width + 0.01)};
}

}  // namespace

// The text of several lines shaped once: laying it out at another width breaks its lines again
// without shaping it anew. Only what the lines can show is kept, whatever the text's length.
struct ShapedLines {
  // `cutBefore`: the text is already the start of a longer one.
  ShapedLines(const QString& text, const QFont& font, int maxLines, bool cutBefore = false)
      : laid(textForLines(text, maxLines).replace(QLatin1Char('\n'), QChar::LineSeparator)),
        shortened(cutBefore || laid.size() < text.size()),
        layout(laid, font) {
    QTextOption option;
    // A word too long for any line is broken anywhere: looking for its end on every line it
    // fills costs the square of its length.
    option.setWrapMode(wrapModeFor(laid));
    layout.setTextOption(option);
  }

  QList<TextLine> linesAt(const QFontMetricsF& fm, qreal width, int maxLines, bool* cut) {
    QList<TextLine> out;
    layout.beginLayout();
    QList<QTextLine> lines;
    // Only the lines shown: the last is cut with an ellipsis when more follows.
    while (maxLines <= 0 || lines.size() < maxLines) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(width);
      lines.append(line);
    }
    layout.endLayout();
    if (lines.isEmpty()) return out;
    const QTextLine& lastLine = lines.last();
    const bool more = lastLine.textStart() + lastLine.textLength() < laid.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const QTextLine& line = lines[i];
      if (i + 1 == lines.size() && (more || shortened)) {
        QString rest = laid.mid(line.textStart());
        rest.replace(QChar::LineSeparator, QLatin1Char(' '));
        const qreal restWidth = fm.horizontalAdvance(rest);
        out.append(elided(fm, rest, width, shortened && restWidth <= width + 0.01));
        if (cut) *cut = true;
        break;
      }
      QString lineText = laid.mid(line.textStart(), line.textLength());
      lineText.remove(QChar::LineSeparator);
      while (lineText.endsWith(QLatin1Char(' '))) lineText.chop(1);
      out.append({lineText, line.naturalTextWidth()});
    }
    return out;
  }

  QString laid;
  bool shortened;
  QTextLayout layout;
};

QList<TextLine> layoutTextLines(const QString& text, const QFont& font, qreal width, int maxLines,
                                bool* cut) {
  if (cut) *cut = false;
  if (text.isEmpty()) return {};
  const QFontMetricsF fm(font);
  width = std::max<qreal>(width, 1);
  if (maxLines == 1) return oneLine(text, fm, width, cut);
  return ShapedLines(text, font, maxLines).linesAt(fm, width, maxLines, cut);
}

QString elidedLine(const QString& text, const QFont& font, qreal width) {
  return layoutTextLines(text, font, width, 1).value(0).text;
}

StyledText::~StyledText() = default;

QList<StyledText::Line> StyledText::layoutLines(qreal width, bool* cut) const {
  for (const Laid& laid : laid_) {
    if (laid.width != width) continue;
    if (cut) *cut = laid.cut;
    return laid.lines;
  }
  Laid next{width};
  if (!text_.isEmpty()) {
    const QFont font = style_.font();
    const QFontMetricsF fm(font);
    if (maxLines_ == 1 && scaleDown_) {
      // Scaled when drawn, never cut.
      QString single = textForLines(text_, 1);
      single.replace(QLatin1Char('\n'), QLatin1Char(' '));
      next.lines = {{single, fm.horizontalAdvance(single)}};
    } else if (maxLines_ == 1) {
      next.lines = oneLine(text_, fm, std::max<qreal>(width, 1), &next.cut);
    } else {
      if (!shaped_) shaped_ = std::make_unique<ShapedLines>(text_, font, maxLines_, textCut_);
      next.lines = shaped_->linesAt(fm, std::max<qreal>(width, 1), maxLines_, &next.cut);
    }
  }
  laid_.prepend(next);
  if (laid_.size() > kKeptLayouts) laid_.removeLast();
  if (cut) *cut = next.cut;
  return next.lines;
}

QStringList StyledText::visibleLines(int width) const {
  QStringList out;
  for (const auto& l : layoutLines(width)) out.append(l.text);
  return out;
}

bool StyledText::isCut(int width) const {
  bool cut = false;
  layoutLines(width, &cut);
  return cut;
}

qreal StyledText::scaleAt(int width) const {
  if (!scaleDown_) return 1.0;
  const qreal natural = naturalWidth();
  return natural <= width || natural <= 0 ? 1.0 : width / natural;
}

QSize StyledText::sizeHint() const {
  const QMargins m = contentsMargins();
  const int w = int(std::ceil(naturalWidth())) + m.left() + m.right();
  return {w, heightForWidth(w)};
}

QSize StyledText::minimumSizeHint() const {
  const QMargins m = contentsMargins();
  const int h = int(std::ceil(lineBox())) + m.top() + m.bottom();
  // Cut or wrapped text may be squeezed; one unbreakable word only so far.
  if (maxLines_ == 0 && !text_.contains(QLatin1Char(' ')))
    return {std::min(int(std::ceil(naturalWidth())), 40) + m.left() + m.right(), h};
  return {m.left() + m.right(), h};
}

bool StyledText::hasHeightForWidth() const { return maxLines_ != 1; }

int StyledText::heightForWidth(int width) const {
  const QMargins m = contentsMargins();
  const int inner = width - m.left() - m.right();
  const qsizetype n = text_.isEmpty() ? 1 : std::max<qsizetype>(1, layoutLines(inner).size());
  if (scaleDown_) return int(std::ceil(lineBox())) + m.top() + m.bottom();
  return int(std::ceil(n * lineBox())) + m.top() + m.bottom();
}

void StyledText::paintEvent(QPaintEvent* event) {
  if (text_.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::Antialiasing);
  p.setFont(style_.font());
  p.setPen(currentColor());
  const qreal box = lineBox();
  const qreal baseline = baselineInBox();
  const QRect area = contentsRect();
  p.translate(area.topLeft());
  const auto lines = layoutLines(area.width());
  const qreal scale = scaleAt(area.width());
  if (scale < 1.0) {
    // Scaled down about the vertical middle, like a picture that has to fit.
    p.translate(0, area.height() / 2.0);
    p.scale(scale, scale);
    p.translate(0, -box / 2.0);
  } else if (maxLines_ == 1) {
    p.translate(0, std::max<qreal>(0, (area.height() - box) / 2.0));
  }
  const qreal available = area.width() / scale;
  // Only the lines in the part to paint: a long text in a scrolling page paints a screenful.
  const QTransform toText = p.transform().inverted();
  const QRectF exposed = toText.mapRect(QRectF(event->rect()));
  qreal y = 0;
  for (const auto& line : lines) {
    if (y > exposed.bottom()) break;
    if (y + box < exposed.top()) {
      y += box;
      continue;
    }
    qreal x = 0;
    if (alignment_ & Qt::AlignHCenter)
      x = (available - line.width) / 2;
    else if (alignment_ & Qt::AlignRight)
      x = available - line.width;
    p.drawText(QPointF(x, y + baseline), line.text);
    y += box;
  }
}
