#pragma once

#include <QWidget>
#include <functional>

#include "card_kit/card_parts.h"
#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/design/styled_text.h"

class QHBoxLayout;

// The rounded box of a payment card: the card fill; while it asks the user to act, a terracotta
// border and the large shadow, otherwise the hairline and the small shadow.
class PaymentCardFrame : public QWidget {
  Q_OBJECT
 public:
  static constexpr qreal kRadius = 20;

  explicit PaymentCardFrame(QWidget* parent = nullptr);
  void setActing(bool acting);
  bool acting() const { return acting_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool acting_ = false;
};

// The payment cards' status chip is a little larger than the thread cards'.
inline constexpr StatusChipMetrics kPaymentChipMetrics{.weight = 500, .padX = 9, .height = 22};

// The header row of a payment card: its icon, its one-line caption, and the chip at the end.
QHBoxLayout* paymentHeaderRow(BrivoIcon icon, IconView::ColorFn iconColor, const QString& caption,
                              const TextStyle& captionStyle, StyledText::ColorFn captionColor,
                              const std::optional<CardChip>& chip);
