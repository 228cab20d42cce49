#pragma once

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "card_kit/card_look.h"
#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_utils.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/design/text_style.h"
#include "core/widgets/wrap_row.h"

// The colour of a palette role a card look names.
QColor cardToneColor(CardTone tone, const AppPalette& palette);
// A card's title shows at most this many lines, the last cut with an ellipsis: a title the
// service sends at any length must not make the card screens tall.
inline constexpr int kCardTitleLines = 2;

// Plain text of a card in one style, its colour read from the palette on every paint.
StyledText* cardText(const QString& text, const TextStyle& style, StyledText::ColorFn color,
                     const QString& name = {}, int maxLines = 0);
// The two colours most card text is drawn in.
StyledText::ColorFn cardInk();
StyledText::ColorFn cardMuted();
// Widgets side by side, vertically centred; a null item is a stretch.
QWidget* cardHBox(QList<QWidget*> items, int spacing = 8);
// A card's button: 14 px text that fits its label, 40 px high unless told.
PillOptions cardPill(const QString& key = {}, std::optional<BrivoIcon> icon = std::nullopt,
                     bool expand = false, qreal height = 40);

// How a status chip is measured: the thread's cards and the payment cards size it differently.
struct StatusChipMetrics {
  qreal textSize = 11;
  int weight = 600;
  int padX = 8;
  int height = 20;
};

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

// A labelled value: side by side when short, the value under its label in a scrolling box when
// long or broken over lines.
QWidget* makeCardRow(const CardRow& row);

// The box of "Don’t ask again: " and the rule; the whole row flips it, unless the box is off.
class DontAskAgainRow final : public Tappable {
  Q_OBJECT
 public:
  explicit DontAskAgainRow(const DontAskAgain& box, QWidget* parent = nullptr);
  bool value() const { return value_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 signals:
  void flipped(bool value);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool value_;
  StyledText* text_;
};

// Two upright bars: the assistant waits for the user.
class PauseMark final : public QWidget {
  Q_OBJECT
 public:
  explicit PauseMark(std::function<QColor(const AppPalette&)> color, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::function<QColor(const AppPalette&)> color_;
};
