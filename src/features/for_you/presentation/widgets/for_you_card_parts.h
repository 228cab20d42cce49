#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QMargins>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/design/app_palette.h"
#include "core/design/brivo_icons.h"
#include "core/design/styled_text.h"
#include "core/design/text_style.h"
#include "core/di/provider_container.h"
#include "core/widgets/icon_action.h"
#include "features/for_you/domain/for_you_card.h"

class BrivoSwitch;
class ChipPill;
class Clock;

// The small parts the For You card views share: chips, card text, fact lines and the facts panel,
// the draft box and the two ways of showing a card's sources.

using ForYouColorFn = std::function<QColor(const AppPalette&)>;
ForYouColorFn forYouInk();
ForYouColorFn forYouMuted();

// The fill of a tier chip: the tier's colour at 60 %.
QColor tierFill(const AppPalette& p, ForYouTier tier);

// One glyph of the icon face, by its code point, in a colour of the palette.
class ForYouGlyph final : public QWidget {
  Q_OBJECT
 public:
  ForYouGlyph(char32_t glyph, qreal size, ForYouColorFn color,
              IconStyle style = IconStyle::outlined, QWidget* parent = nullptr);
  char32_t glyph() const { return glyph_; }
  QColor color() const { return color_(AppPalette::of(this)); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  char32_t glyph_;
  qreal size_;
  ForYouColorFn color_;
  IconStyle style_;
};

// A stadium chip: its fill, an optional hairline border, the logos (then 7 px, when there is a
// label) when given, and the label in ink on one line (none for an empty text).
class ForYouChipView : public QWidget {
 public:
  ForYouChipView(const QString& text, ForYouColorFn fill, bool outlined, const QString& key,
                 qreal size = 13, int weight = 400, QMargins inset = QMargins(14, 7, 14, 7),
                 QWidget* logos = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
  // Writes the label again in place (a chip drawn with a label only).
  void setLabel(const QString& text);

 private:
  ForYouColorFn fill_;
  bool outlined_;
  StyledText* label_ = nullptr;
};

// A meeting's status as a stadium: live, terracotta with "• " before the text; else soft. Compact
// is the smaller type and inset of the home tile.
class ForYouStatusPill final : public ForYouChipView {
  Q_OBJECT
 public:
  ForYouStatusPill(const QString& text, bool live, bool compact, QWidget* parent = nullptr);
  // The status's words as time moves on ("Starts in 4 min", then "Starting now"), in place.
  void setText(const QString& text);

 private:
  bool live_;
};

// An invite's answer as a stadium, tinted green when "Accepted".
class ForYouAnswerPill final : public ForYouChipView {
  Q_OBJECT
 public:
  ForYouAnswerPill(const QString& answer, bool compact, QWidget* parent = nullptr);
};

// A text that says how long ago something was; it is written again when the time moves on.
class ForYouAgeText final : public StyledText {
  Q_OBJECT
 public:
  using Words = std::function<QString(const Clock& clock)>;
  ForYouAgeText(const Clock& clock, Words words, const TextStyle& style, ColorFn color,
                QWidget* parent = nullptr);
  void refresh(const Clock& clock);

 private:
  Words words_;
};

// The age of a card and the account it came from, muted on one line: "2h · me@work.com".
ForYouAgeText* forYouAgeLine(const Clock& clock, const std::optional<QDateTime>& createdAt,
                             const std::optional<QString>& account, qreal size);
// Writes again every age text under the widget.
void refreshForYouAges(QWidget* root, const Clock& clock);
// Writes again, in place, what a card view says of the time: its ages, and its meeting status
// when it shows one. For a view whose time shape (forYouTimeShape) has not changed.
void refreshForYouTimes(QWidget* root, const Clock& clock, const std::optional<QString>& status);

// A fact as a compact row: the label in small capitals in a 52 px box, the value on one line.
QWidget* forYouFactRow(const ForYouFact& fact);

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

// A text that reads as a link while linked: underlined in muted under its first line.
class ForYouLinkText final : public StyledText {
  Q_OBJECT
 public:
  using StyledText::StyledText;
  void setLinked(bool linked);
  bool isLinked() const { return linked_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool linked_ = false;
};

using ForYouSourceOpen = std::function<void(const ForYouSource&)>;
// The short line of source links, with "unverified" when a shown one may not hold.
QWidget* forYouSourcesLineView(const QList<ForYouSource>& sources, const QString& key,
                               const ForYouSourceOpen& open);
// Sources as rows of messages or posts.
QWidget* forYouMailList(ProviderContainer& container, const ForYouCard& card, const QString& key,
                        const ForYouSourceOpen& open);

// ---- the small parts of answering cards

// A card's close button: the close mark in muted on a round ink, announced as "Dismiss".
class ForYouCloseButton final : public IconAction {
  Q_OBJECT
 public:
  explicit ForYouCloseButton(QWidget* parent = nullptr);

 signals:
  void tapped();
};

// A card's tags, each a soft stadium with its text on one line.
class ForYouTags final : public QWidget {
  Q_OBJECT
 public:
  explicit ForYouTags(const QStringList& tags, QWidget* parent = nullptr);
};

// The quick replies of a card: a chip per action of style fill, in the card's order; none reacts
// while busy.
class ForYouReplyChips final : public QWidget {
  Q_OBJECT
 public:
  ForYouReplyChips(const ForYouCard& card, const std::function<QString(const QString&)>& keyFor,
                   bool busy, QWidget* parent = nullptr);
  // Rests or wakes the chips in place.
  void setBusy(bool busy);

 signals:
  void actionTapped(const ForYouAction& action);

 private:
  QList<QPair<QPointer<ChipPill>, ForYouAction>> chips_;
};

// The last messages of a chat: "+N earlier" when some are left out, then the last `limit`.
class ForYouWaMessages final : public QWidget {
  Q_OBJECT
 public:
  explicit ForYouWaMessages(const QStringList& lines, int limit = 3, QWidget* parent = nullptr);
};

// The lower part of a WhatsApp reply's home card: the quoted draft, then the quick replies in a
// row that scrolls sideways when the card has any.
class ForYouWaReplyFill final : public QWidget {
  Q_OBJECT
 public:
  ForYouWaReplyFill(const ForYouCard& card, QWidget* quotedDraft,
                    const std::function<QString(const QString&)>& keyFor, bool busy,
                    QWidget* parent = nullptr);
  // Rests or wakes the quick replies in place.
  void setBusy(bool busy);

 signals:
  void actionTapped(const ForYouAction& action);

 private:
  QList<QPair<QPointer<ChipPill>, ForYouAction>> chips_;
};

// What the assistant still needs from the user before it can reply, in a soft box.
class ForYouNeedsList final : public QWidget {
  Q_OBJECT
 public:
  explicit ForYouNeedsList(const QStringList& needs, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A toggle action as a row: its label and a switch that shows the card's value. Turning it runs
// the action (toggled); the switch moves only when the card comes back with a changed value. It
// rests while busy; its about shows as a tooltip.
class ForYouSwitchRow final : public QWidget {
  Q_OBJECT
 public:
  ForYouSwitchRow(const ForYouAction& action, bool busy, QWidget* parent = nullptr);
  static QString switchKey(const QString& cardId) { return "foryou-switch-" + cardId; }
  BrivoSwitch* control() const { return switch_; }
  void setBusy(bool busy);

 signals:
  void toggled(const ForYouAction& action);

 private:
  BrivoSwitch* switch_;
};

// The body of a mail reply card: its facts (for a pending reply without the "needs from you"
// one), then what the assistant still needs or the draft with its signature, then the switch of
// its toggle action.
class ForYouReplyBody final : public QWidget {
  Q_OBJECT
 public:
  ForYouReplyBody(ProviderContainer& container, const ForYouCard& card, bool busy,
                  QWidget* parent = nullptr);
  // Rests or wakes its switch in place.
  void setBusy(bool busy);

 signals:
  void actionTapped(const ForYouAction& action);

 private:
  QPointer<ForYouSwitchRow> switch_;
};
