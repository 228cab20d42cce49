#include "features/tasks/presentation/widgets/payment_parts.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QtMath>

#include "core/design/design_utils.h"
#include "core/design/shadows.h"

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
  label->setMaxLines(maxLines);
  return label;
}

PaymentCardFrame::PaymentCardFrame(QWidget* parent) : QWidget(parent) {
  installBoxShadows(
      this,
      [this] {
        const AppPalette p = AppPalette::of(this);
        return acting_ ? p.shadowLarge : p.shadowSmall;
      },
      [] { return kRadius; });
}

void PaymentCardFrame::setActing(bool acting) {
  acting_ = acting;
  update();
}

void PaymentCardFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette p = AppPalette::of(this);
  const qreal border = acting_ ? 1.5 : 1;
  const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
  painter.setBrush(p.card);
  painter.setPen(QPen(acting_ ? p.terracotta : p.hairline, border));
  painter.drawPath(roundedPath(box, kRadius));
}

CardStatusChip::CardStatusChip(CardChip chip, StatusChipMetrics metrics, QWidget* parent)
    : QWidget(parent), chip_(std::move(chip)), metrics_(metrics) {
  setObjectName(QStringLiteral("card-status-chip"));
  setAccessibleName(chip_.label);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont CardStatusChip::font() const {
  return TextStyle{.size = metrics_.textSize, .weight = metrics_.weight}.font();
}

QSize CardStatusChip::sizeHint() const {
  const QFontMetricsF metrics(font());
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
  painter.setPen(p.ink);
  painter.drawText(QRectF(rect()), Qt::AlignCenter, chip_.label);
}

QHBoxLayout* paymentHeaderRow(BrivoIcon icon, IconView::ColorFn iconColor, const QString& caption,
                              const TextStyle& captionStyle, StyledText::ColorFn captionColor,
                              const std::optional<CardChip>& chip) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* mark = new IconView(icon, 18, std::move(iconColor));
  mark->setObjectName(QStringLiteral("payment-header-icon"));
  row->addWidget(mark, 0, Qt::AlignVCenter);
  auto* label = cardText(caption, captionStyle, std::move(captionColor),
                         QStringLiteral("payment-caption"), 1);
  row->addWidget(label, 1, Qt::AlignVCenter);
  if (chip) row->addWidget(new CardStatusChip(*chip, kPaymentChipMetrics), 0, Qt::AlignVCenter);
  return row;
}
