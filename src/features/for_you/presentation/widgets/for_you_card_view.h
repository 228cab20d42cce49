#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/design/app_palette.h"
#include "core/design/text_style.h"
#include "core/di/provider_container.h"
#include "features/for_you/domain/for_you_card.h"

class QScrollArea;

// ---- what a card's parts say

// The words of the card's category chip: the layout's chip, the card's chip label, the kind's
// word, else the category's label.
QString forYouChip(const ForYouCard& card);
// The words of the card's status chip: the done label, the layout's status, the kind's word, else
// the status's label.
QString forYouStatusWords(const ForYouCard& card);
// The emoji before the category chip's words.
QString forYouCategoryEmoji(ForYouCategory category);
// Facts that join a list card's rows: a value, and no label or "also needs you".
QList<ForYouFact> forYouListExpandFacts(const ForYouCard& card);
// A list card's rows: the body's lines (not those starting with "+"), then the list-expand facts.
QString forYouExpandedListBody(const ForYouCard& card);
// A WhatsApp reply's last messages: the first fact's lines when it is labelled "Messages".
std::optional<QStringList> forYouWaMessages(const ForYouCard& card);

// The message lines shown of a chat: the last `limit`, after "+N earlier" when some are left out.
struct ForYouWaLines {
  std::optional<QString> earlier;
  QStringList shown;
  bool operator==(const ForYouWaLines&) const = default;
};
ForYouWaLines forYouWaLines(const QStringList& lines, int limit = 3);

// The short line of sources: the first `shown`, how many more, and whether a shown one is
// unverified (credibility under 50).
struct ForYouSourcesLinePlan {
  QList<ForYouSource> shown;
  int more = 0;
  bool unverified = false;
};
ForYouSourcesLinePlan forYouSourcesLine(const QList<ForYouSource>& sources, int shown = 3);
// Whether a card's sources show as a list of messages or posts rather than a short line.
bool forYouSourcesAsList(const ForYouCard& card);

// How card text with a Markdown link is drawn: the home's card Markdown view. The conversations
// feature fills it at start-up; empty, the text shows with the links' labels only.
struct ForYouMarkdownView {
  std::function<QWidget*(const QString& markdown, const TextStyle& style,
                         std::function<QColor(const AppPalette&)> color)>
      make;
};
extern const Provider<ForYouMarkdownView> forYouMarkdownViewProvider;

// ---- the full card

// One card drawn whole, as the For You pager shows it: header chips, title, age, subtitle, a body
// chosen by the card's kind, facts, the action buttons at the bottom and the sources. The card
// scrolls with the wheel when it is taller than its page.
class ForYouDigestRows;

// Opens what a card's digest rows link to, for as long as `owner` lives: a row's mail on the mail
// screen, a row's tracker in its sheet over `card` (read when the row is tapped).
void followDigestRowLinks(ForYouDigestRows* rows, QWidget* owner, ProviderContainer& container,
                          const ForYouCard& card);

class ForYouCardView final : public QWidget {
  Q_OBJECT
 public:
  ForYouCardView(ProviderContainer& container, ForYouCard card,
                 std::optional<QDateTime> now = std::nullopt,
                 std::optional<QString> busy = std::nullopt, QWidget* parent = nullptr);

  static QString statusKey(const QString& cardId) { return "foryou-status-" + cardId; }
  static QString tierKey(const QString& cardId) { return "foryou-tier-" + cardId; }
  static QString factsKey(const QString& cardId) { return "foryou-facts-" + cardId; }
  static QString sourcesKey(const QString& cardId) { return "foryou-sources-" + cardId; }
  static QString actionKey(const QString& cardId, const QString& actionId) {
    return "foryou-action-" + cardId + "-" + actionId;
  }

  // The actions the card offers at its time (a live meeting only its link and dismiss).
  QList<ForYouAction> shownActions() const;
  const ForYouCard& card() const { return card_; }
  // Follows For You time: the ages and a meeting's status words are written again in place; a
  // meeting whose status came or went, or whose phase or actions moved, is drawn again, where the
  // reader had scrolled to and with the focus where it was.
  void setNow(std::optional<QDateTime> now);
  // While the screen runs one of the card's actions every control rests, in place.
  void setBusy(std::optional<QString> busy);

 signals:
  void actionTapped(const ForYouAction& action);
  void sourceOpened(const ForYouSource& source);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QWidget* buildColumn();
  void redraw();
  QWidget* digestRows();
  QDateTime at() const;
  // A part that rests while busy, told again whenever busy changes.
  void onBusy(std::function<void()> part);

  ProviderContainer& container_;
  ForYouCard card_;
  std::optional<QDateTime> now_;
  std::optional<QString> busy_;
  QScrollArea* scroll_ = nullptr;
  ForYouTimeShape shape_;  // as last drawn
  QList<std::function<void()>> busyParts_;
};
