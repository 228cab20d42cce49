#pragma once

#include <QList>
#include <QWidget>
#include <optional>

#include "core/design/styled_text.h"
#include "core/di/provider_container.h"
#include "features/for_you/domain/for_you_card.h"

// The pieces of a channel card's sections, and the few ways of drawing text and space they share
// with the card.
namespace for_you_channel {

// A text of base N drawn at N - 1, N or N + 1 for the small, medium and large sizes.
qreal sized(qreal base, ForYouSize size);
// A text in a style and colour, cut after maxLines when given.
StyledText* line(const QString& text, TextStyle style, StyledText::ColorFn color, int maxLines = 0);
// Empty room of a height.
QWidget* gap(int height);
// A box that lets the card's fill show through.
QWidget* bare();
// One point: its icon (the fallback when the icon cannot be drawn) and its text.
QWidget* pointLine(ProviderContainer& container, const QString& text,
                   std::optional<ForYouIcon> icon, QWidget* fallback, const ForYouLayout& layout);
// The glyph a point shows without an icon of its own.
QWidget* verifiedMark(qreal size);

}  // namespace for_you_channel

// The rows of a connect card as examples, in a soft panel: numbered steps with dividers between
// consecutive numbers, faded lines, raised avatar lines and icon lines; the caption under them.
class ForYouExamplePanel final : public QWidget {
  Q_OBJECT
 public:
  ForYouExamplePanel(ProviderContainer& container, const QList<ForYouRow>& rows,
                     const ForYouLayout& layout, const std::optional<QString>& caption,
                     QWidget* parent = nullptr);

 private:
  bool compact_;
  QWidget* box_;
};

// The apps a connect card offers, as tiles of equal width in one line, and its subtitle.
class ForYouAppTiles final : public QWidget {
  Q_OBJECT
 public:
  explicit ForYouAppTiles(const ForYouCard& card, QWidget* parent = nullptr);
};

// The rows of a connect card with app tiles that are neither apps nor "more", as point lines.
class ForYouAppPoints final : public QWidget {
  Q_OBJECT
 public:
  ForYouAppPoints(ProviderContainer& container, const ForYouCard& card, QWidget* parent = nullptr);
};
