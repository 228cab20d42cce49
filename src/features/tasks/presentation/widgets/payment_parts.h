#pragma once

#include <QWidget>
#include <functional>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/design/styled_text.h"
#include "features/conversations/domain/card_look.h"

class QHBoxLayout;

// The colour of a palette role a card look names.
QColor cardToneColor(CardTone tone, const AppPalette& palette);

// Plain text of a card in one style, its colour read from the palette on every paint.
StyledText* cardText(const QString& text, const TextStyle& style, StyledText::ColorFn color,
                     const QString& name = {}, int maxLines = 0);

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

// How a status chip is measured: the thread's cards and the payment cards size it differently.
struct StatusChipMetrics {
  qreal textSize = 11;
  int weight = 600;
  int padX = 8;
  int height = 20;
};
inline constexpr StatusChipMetrics kPaymentChipMetrics{.weight = 500, .padX = 9, .height = 22};

// The small pill that names a resolved card's outcome: its tone's colour at 35 %, the label in
// ink, centred.
class CardStatusChip : public QWidget {
  Q_OBJECT
 public:
  explicit CardStatusChip(CardChip chip, StatusChipMetrics metrics = {}, QWidget* parent = nullptr);
  const CardChip& chip() const { return chip_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QFont font() const;
  CardChip chip_;
  StatusChipMetrics metrics_;
};

// The header row of a payment card: its icon, its one-line caption, and the chip at the end.
QHBoxLayout* paymentHeaderRow(BrivoIcon icon, IconView::ColorFn iconColor, const QString& caption,
                              const TextStyle& captionStyle, StyledText::ColorFn captionColor,
                              const std::optional<CardChip>& chip);
