#include "core/design/styled_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

StyledText::StyledText(const QString& text, const TextStyle& style, ColorFn color, QWidget* parent)
    : QWidget(parent), text_(text), style_(style), color_(std::move(color)) {
  setAttribute(Qt::WA_TranslucentBackground);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setAccessibleName(text_);
}

void StyledText::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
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
  laidWidth_ = -1;
  laid_.clear();
}

qreal StyledText::naturalWidth() const {
  if (naturalWidth_ >= 0) return naturalWidth_;
  const QFontMetricsF fm(style_.font());
  qreal w = 0;
  for (const QString& paragraph : text_.split(QLatin1Char('\n')))
    w = std::max(w, fm.horizontalAdvance(paragraph));
  naturalWidth_ = std::ceil(w);
  return naturalWidth_;
}

QList<TextLine> layoutTextLines(const QString& text, const QFont& font, qreal width, int maxLines,
                                bool* cut) {
  QList<TextLine> out;
  if (cut) *cut = false;
  if (text.isEmpty()) return out;
  const QFontMetricsF fm(font);
  width = std::max<qreal>(width, 1);

  if (maxLines == 1) {
    // One line: newlines read as spaces, cut at the end.
    QString single = text;
    single.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const qreal natural = fm.horizontalAdvance(single);
    if (natural <= width + 0.01) return {{single, natural}};
    if (cut) *cut = true;
    const QString elided = fm.elidedText(single, Qt::ElideRight, width);
    return {{elided, fm.horizontalAdvance(elided)}};
  }

  QString laid = text;
  laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(laid, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  QList<QTextLine> lines;
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    lines.append(line);
  }
  layout.endLayout();
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QTextLine& line = lines[i];
    const bool last = maxLines > 0 && i == maxLines - 1 && i + 1 < lines.size();
    if (last) {
      QString rest = laid.mid(line.textStart());
      rest.replace(QChar::LineSeparator, QLatin1Char(' '));
      const QString elided = fm.elidedText(rest, Qt::ElideRight, width);
      out.append({elided, fm.horizontalAdvance(elided)});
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

QList<StyledText::Line> StyledText::layoutLines(qreal width, bool* cut) const {
  if (width != laidWidth_) {
    laidWidth_ = width;
    if (maxLines_ == 1 && scaleDown_) {
      // Scaled when drawn, never cut.
      laidCut_ = false;
      laid_.clear();
      if (!text_.isEmpty()) {
        QString single = text_;
        single.replace(QLatin1Char('\n'), QLatin1Char(' '));
        laid_ = {{single, QFontMetricsF(style_.font()).horizontalAdvance(single)}};
      }
    } else {
      laid_ = layoutTextLines(text_, style_.font(), width, maxLines_, &laidCut_);
    }
  }
  if (cut) *cut = laidCut_;
  return laid_;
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

void StyledText::paintEvent(QPaintEvent*) {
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
  qreal y = 0;
  for (const auto& line : lines) {
    qreal x = 0;
    if (alignment_ & Qt::AlignHCenter)
      x = (available - line.width) / 2;
    else if (alignment_ & Qt::AlignRight)
      x = available - line.width;
    p.drawText(QPointF(x, y + baseline), line.text);
    y += box;
  }
}
