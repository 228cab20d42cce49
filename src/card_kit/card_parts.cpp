/*
 * Builds the widgets that card views are put together from. Small factories return widgets without
 * a parent, which the layout or view that takes them must adopt. The chip and the don't-ask-again
 * row measure themselves and paint by hand from the palette of the moment, so a change of theme
 * needs no rebuilding. The row keeps its own tick and reports each flip by signal; the caller
 * carries that into the approval's state.
 */
#include "card_kit/card_parts.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>

#include "core/design/design_utils.h"
#include "core/widgets/draft_scroll.h"

QColor cardToneColor(CardTone tone, const AppPalette& p) {
  switch (tone) {
    case CardTone::ink:
      return p.ink;
    case CardTone::muted:
      return p.muted;
    case CardTone::success:
      return p.success;
    case CardTone::danger:
      return p.danger;
    case CardTone::green:
      return p.green;
    case CardTone::cardHigh:
      return p.cardHigh;
    case CardTone::terracotta:
      return p.terracotta;
  }
  return p.cardHigh;
}

StyledText* cardText(const QString& text, const TextStyle& style, StyledText::ColorFn color,
                     const QString& name, int maxLines) {
  auto* label = new StyledText(text, style, std::move(color));
  if (!name.isEmpty()) label->setObjectName(name);
  // Zero leaves the label's own line limit as it is.
  if (maxLines > 0) label->setMaxLines(maxLines);
  return label;
}

StyledText::ColorFn cardInk() {
  return [](const AppPalette& p) { return p.ink; };
}

StyledText::ColorFn cardMuted() {
  return [](const AppPalette& p) { return p.muted; };
}

QWidget* cardHBox(QList<QWidget*> items, int spacing) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* item : items) {
    // The widgets have stretch 0, so a null item takes the spare width: {a, null, b} puts a at the
    // left end and b at the right.
    if (item)
      layout->addWidget(item, 0, Qt::AlignVCenter);
    else
      layout->addStretch(1);
  }
  return row;
}

PillOptions cardPill(const QString& key, std::optional<BrivoIcon> icon, bool expand, qreal height) {
  return PillOptions{.icon = icon,
                     .expand = expand,
                     .fitLabel = true,
                     .height = height,
                     .fontSize = 14,
                     .padding = 18,
                     .key = key};
}

// --- CardStatusChip ---------------------------------------------------------------------

CardStatusChip::CardStatusChip(CardChip chip, StatusChipMetrics metrics, QWidget* parent)
    : QWidget(parent), chip_(std::move(chip)), metrics_(metrics) {
  setObjectName(QStringLiteral("card-status-chip"));
  setAccessibleName(chip_.label);
  // Fixed both ways, so a layout can't stretch the pill beyond its size hint.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Hides QWidget::font, so that the size hint and the painting use the same font; if they differed,
// the label might not fit its pill.
QFont CardStatusChip::font() const {
  return TextStyle{.size = metrics_.textSize, .weight = metrics_.weight}.font();
}

QSize CardStatusChip::sizeHint() const {
  const QFontMetricsF metrics(font());
  // Rounded up so that a fraction of a pixel isn't lost: a label 40.2 px wide with 8 px at each
  // side makes a pill of 41 + 16 = 57 px.
  return {qCeil(metrics.horizontalAdvance(chip_.label)) + 2 * metrics_.padX, metrics_.height};
}

void CardStatusChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette p = AppPalette::of(this);
  painter.setPen(Qt::NoPen);
  painter.setBrush(ColorFade::fade(cardToneColor(chip_.tone, p), 0.35));
  painter.drawPath(stadiumPath(QRectF(rect())));
  painter.setFont(font());
  // The pill was filled with no pen; text is drawn with the pen, so it has to be set again here.
  painter.setPen(p.ink);
  painter.drawText(QRectF(rect()), Qt::AlignCenter, chip_.label);
}

// --- CardRow --------------------------------------------------------------------------------

QWidget* makeCardRow(const CardRow& row) {
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("card-row"));
  const TextStyle style{.size = 14};
  auto* label = new StyledText(row.label, style, [](const AppPalette& p) { return p.muted; });
  auto* value = new StyledText(row.value, style, [](const AppPalette& p) { return p.ink; });
  value->setObjectName(QStringLiteral("card-row-value"));
  if (row.oneLine) {
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(12);
    line->addWidget(label, 0, Qt::AlignTop);
    value->setAlignment(Qt::AlignRight);
    // The value takes the width the label leaves and is right-aligned in it. Both sit at the top,
    // so the label stays level with the first line if the value wraps.
    line->addWidget(value, 1, Qt::AlignTop);
  } else {
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(4);
    column->addWidget(label);
    column->addWidget(new DraftScroll(value));
  }
  return box;
}

// --- DontAskAgainRow ------------------------------------------------------------------------

namespace {
constexpr int kBoxSize = 18;
constexpr int kMinRowHeight = 44;
}  // namespace

// `box` is read once: the tick is then the row's own, and a change of the rule or of `enabled`
// from outside needs a new row.
DontAskAgainRow::DontAskAgainRow(const DontAskAgain& box, QWidget* parent)
    : Tappable(parent), value_(box.value) {
  setObjectName(QStringLiteral("dont-ask-again"));
  // The tick lives in `value_`, not in the button's own checked state, so there is just one state
  // to keep right.
  setCheckable(false);
  setToolTip(box.text());
  setAccessibleName(box.text());
  setEnabled(box.enabled);
  auto* row = new QHBoxLayout(this);
  // Keeps the text clear of the box, which is painted rather than laid out: 18 px for its slot and
  // 10 px of gap.
  row->setContentsMargins(kBoxSize + 10, 0, 0, 0);
  text_ = new StyledText(box.text(), TextStyle{.size = 13.5},
                         [](const AppPalette& p) { return p.ink; });
  text_->setMaxLines(2);
  // Presses on the text go straight to the row, so the whole row is one target.
  text_->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(text_, 1, Qt::AlignVCenter);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // A disabled button emits no click, so the tick can't change while the box is off. `value_`
  // changes before the signal, so a slot that calls `value()` reads the new state.
  connect(this, &QAbstractButton::clicked, this, [this] {
    value_ = !value_;
    update();
    emit flipped(value_);
  });
}

int DontAskAgainRow::heightForWidth(int width) const {
  // The text is measured at the width the left margin leaves it, at least 1 px. At 320 px it gets
  // 292: a text 17 px high needs 25, so the row stays at 44, while one of 40 px makes it 48.
  return std::max(kMinRowHeight, text_->heightForWidth(std::max(1, width - kBoxSize - 10)) + 8);
}

QSize DontAskAgainRow::sizeHint() const {
  // Before the first layout there is no width to measure with, so 320 stands in.
  const int w = width() > 0 ? width() : 320;
  return {w, heightForWidth(w)};
}

void DontAskAgainRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette p = AppPalette::of(this);
  // A 16 px square in the 18 px slot: the outline is 1.5 px wide and runs 0.75 px outside the
  // square, which the 1 px at the left leaves room for.
  const QRectF box(1, (height() - kBoxSize) / 2.0, kBoxSize - 2, kBoxSize - 2);
  const QColor ink = isEnabled() ? p.ink : p.muted;
  if (value_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawRoundedRect(box, 4, 4);
    // The check is drawn in the card's colour over the filled box, so it looks cut out of the ink.
    paintIcon(painter, box, BrivoIcon::check, p.card, 14);
  } else {
    painter.setPen(QPen(ink, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, 4, 4);
  }
}

// --- PauseMark --------------------------------------------------------------------------------

PauseMark::PauseMark(std::function<QColor(const AppPalette&)> color, QWidget* parent)
    : QWidget(parent), color_(std::move(color)) {
  setFixedSize(16, 16);
}

void PauseMark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color_(AppPalette::of(this)));
  const qreal bar = 3, gap = 3, height = 10;
  // In the 16 px square, left is (16 - 6 - 3) / 2 = 3.5 and top is 3, so the bars start at 3.5 and
  // 9.5. `this->` is needed because the local `height` hides the method.
  const qreal left = (width() - 2 * bar - gap) / 2, top = (this->height() - height) / 2;
  p.drawRoundedRect(QRectF(left, top, bar, height), 1, 1);
  p.drawRoundedRect(QRectF(left + bar + gap, top, bar, height), 1, 1);
}
