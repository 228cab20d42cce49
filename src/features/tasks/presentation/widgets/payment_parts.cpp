/*
 * Supplies the box and the header row that payment cards are built from. The frame paints its fill
 * and border from the current palette and repaints when its acting state changes; the shadow is
 * left to the card or its host. The header row lines up icon, caption and optional chip.
 */
#include "features/tasks/presentation/widgets/payment_parts.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QtMath>

#include "core/design/design_utils.h"
#include "core/design/shadows.h"

PaymentCardFrame::PaymentCardFrame(QWidget* parent) : QWidget(parent) {}

void PaymentCardFrame::setActing(bool acting) {
  acting_ = acting;
  update();
}

void PaymentCardFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppPalette p = AppPalette::of(this);
  const qreal border = acting_ ? 1.5 : 1;
  // The pen is centred on the path, so the path moves in by half its width: a 1.5 border insets
  // 0.75 per side and the stroke ends at the widget's edge.
  const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
  painter.setBrush(p.card);
  painter.setPen(QPen(acting_ ? p.terracotta : p.hairline, border));
  painter.drawPath(roundedPath(box, kRadius));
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
  // The stretch pushes the chip to the end.
  row->addWidget(label, 1, Qt::AlignVCenter);
  if (chip) row->addWidget(new CardStatusChip(*chip, kPaymentChipMetrics), 0, Qt::AlignVCenter);
  return row;
}
