#pragma once

#include <QColor>
#include <QList>
#include <QMargins>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/design/app_palette.h"
#include "core/design/styled_text.h"
#include "core/design/text_style.h"
#include "core/di/provider_container.h"
#include "features/for_you/domain/for_you_card.h"

// The small parts the For You card views share: chips, card text, fact lines and the facts panel,
// the draft box and the two ways of showing a card's sources.

using ForYouColorFn = std::function<QColor(const AppPalette&)>;
ForYouColorFn forYouInk();
ForYouColorFn forYouMuted();

// The fill of a tier chip: the tier's colour at 60 %.
QColor tierFill(const AppPalette& p, ForYouTier tier);

// A stadium chip: its fill, an optional hairline border, the label in ink on one line.
class ForYouChipView final : public QWidget {
 public:
  ForYouChipView(const QString& text, ForYouColorFn fill, bool outlined, const QString& key,
                 qreal size = 13, int weight = 400, QMargins inset = QMargins(14, 7, 14, 7));

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  ForYouColorFn fill_;
  bool outlined_;
};

// A text in a style and colour, named by the key when one is given.
StyledText* forYouText(const QString& value, TextStyle style, ForYouColorFn color,
                       const QString& key = {});
// Card text: Markdown only when it holds a link, else plain.
QWidget* forYouCardText(ProviderContainer& container, const QString& value, const TextStyle& style,
                        ForYouColorFn color);
// A fact as a line: the label in small capitals over the value.
QWidget* forYouFactLine(ProviderContainer& container, const ForYouFact& fact);

// Facts in a soft panel, label left and value right, divided by hairlines.
class ForYouFactsPanel final : public QWidget {
 public:
  ForYouFactsPanel(const QList<ForYouFact>& facts, const QString& key);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QList<QWidget*> dividers_;
};

// The draft a card holds, in a soft box, with its signature line.
class ForYouDraft final : public QWidget {
 public:
  ForYouDraft(const QString& value, const std::optional<QString>& signature, bool badge);

 protected:
  void paintEvent(QPaintEvent*) override;
};

using ForYouSourceOpen = std::function<void(const ForYouSource&)>;
// The short line of source links, with "unverified" when a shown one may not hold.
QWidget* forYouSourcesLineView(const QList<ForYouSource>& sources, const QString& key,
                               const ForYouSourceOpen& open);
// Sources as rows of messages or posts.
QWidget* forYouMailList(ProviderContainer& container, const ForYouCard& card, const QString& key,
                        const ForYouSourceOpen& open);
