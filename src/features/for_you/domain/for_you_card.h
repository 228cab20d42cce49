#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "core/utils/json_types.h"
#include "features/for_you/domain/for_you_parts.h"
#include "features/for_you/domain/for_you_row.h"
#include "features/for_you/domain/for_you_tracker.h"

// What a card is about. `other` has an empty wire and is reached only as the fallback.
enum class ForYouCategory { calendar, mail, travel, career, goals, inbox, other };
enum class ForYouStatus { needsYou, handling, watching };
// Also the sort rank of inbox cards in the deck, in this order (no tier last).
enum class ForYouTier { needsOk, ask, suggest, doing, done };
enum class MeetingPhase { later, soon, live, over };

QString wireName(ForYouCategory category);
QString labelOf(ForYouCategory category);
QString wireName(ForYouStatus status);
QString labelOf(ForYouStatus status);
QString wireName(ForYouTier tier);
QString labelOf(ForYouTier tier);
// The category whose non-empty wire is exactly the text; other for anything else.
ForYouCategory forYouCategoryOf(const std::optional<QString>& wire);
// The tier whose wire equals the trimmed text; none when nothing matches.
std::optional<ForYouTier> forYouTierOf(const std::optional<QString>& wire);
// A tier's label; else the text trimmed with "_" read as blanks and its first letter upper-cased
// ("waiting_on_bank" reads "Waiting on bank"); none when that is empty.
std::optional<QString> forYouTierLabel(const std::optional<ForYouTier>& tier,
                                       const std::optional<QString>& text);

struct ForYouFact {
  QString label;  // may be empty
  QString value;  // never empty
  bool operator==(const ForYouFact&) const = default;
};

// Where a card's claim comes from.
struct ForYouSource {
  static constexpr int kDefaultCredibility = 100;

  QString publisher;
  QString title;
  QString url;  // a web link
  std::optional<QString> date;
  qint64 credibility = kDefaultCredibility;
  bool operator==(const ForYouSource&) const = default;
};

// A value held behind a shared pointer and compared by value: a card's expanded version is a
// card too.
template <class T>
class Boxed {
 public:
  Boxed() = default;
  explicit Boxed(T value) : value_(std::make_shared<const T>(std::move(value))) {}
  explicit operator bool() const { return value_ != nullptr; }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_.get(); }
  const T* get() const { return value_.get(); }
  bool operator==(const Boxed& other) const {
    if (!value_ || !other.value_) return value_ == other.value_;
    return value_ == other.value_ || *value_ == *other.value_;
  }

 private:
  std::shared_ptr<const T> value_;
};

// One card the service prepared for the user. Built by tryParse, or field by field (the calls
// feature makes its question cards so).
struct ForYouCard {
  QString id;
  ForYouCategory category = ForYouCategory::other;
  ForYouStatus status = ForYouStatus::watching;
  QString title;
  std::optional<QString> subtitle;
  int homeRows = 2;  // facts the home carousel shows, 2 to 4
  QString body;
  QList<ForYouFact> facts;
  std::optional<QString> actionsLabel;
  QList<ForYouAction> actions;
  QList<ForYouSource> sources;
  std::optional<QDateTime> createdAt;
  std::optional<QDateTime> expiresAt;
  std::optional<QDateTime> startsAt;
  std::optional<QDateTime> endsAt;
  std::optional<ForYouTier> tier;
  std::optional<QString> tierText;  // a "tier" naming no tier, kept as sent
  std::optional<QString> kind;
  std::optional<QString> label;  // a short status word
  QList<ForYouRow> rows;
  std::optional<QString> app;  // the toolkit whose logo the header shows
  std::optional<QString> signature;
  bool signatureImage = false;
  bool hidesWhenRead = false;  // the card counts reads
  QStringList needs;           // what the assistant needs before it can act
  std::optional<QString> badge;
  QStringList chips;
  std::optional<QString> account;
  ForYouLayout layout;
  Boxed<ForYouCard> full;  // the version shown when the card is opened
  std::optional<ForYouTracker> tracker;

  static constexpr int kMinHomeRows = 2;
  static constexpr int kMaxHomeRows = 4;
  // How close a meeting's start makes it "soon".
  static constexpr qint64 kSoonSeconds = 900;

  // None for anything that is not an object and for a card without id or readable title.
  static std::optional<ForYouCard> tryParse(const Json& value);
  // A copy with other actions; every other field stays.
  ForYouCard copyWith(QList<ForYouAction> nextActions) const;

  bool isReplyDraft() const;
  // A reply draft that still needs something from the user.
  bool isPendingReply() const;
  bool isWhatsAppSummary() const;
  bool isWhatsAppReply() const;
  bool isCab() const;
  // A body of several lines, or rows, on a card that is not a reply draft.
  bool isList() const;
  // The label as a chip, for the kinds that show one.
  std::optional<QString> chipLabel() const;
  std::optional<QString> tierLabel() const;
  // "DONE · " and the label in capitals, for a done card without a chip.
  std::optional<QString> doneLabel() const;
  // The first toggle action.
  std::optional<ForYouAction> toggle() const;
  // The spending prompts card; the visible deck leaves it out, the home screen shows it.
  bool isPrompts() const;
  // No expiry, or one after now.
  bool liveAt(const QDateTime& now) const;

  // Meetings and meeting invites.
  bool isInvite() const;
  // The answer already given to an invite ("Declined").
  std::optional<QString> inviteAnswer() const;
  std::optional<QString> inviteAgenda() const;
  QList<ForYouFact> inviteRows() const;
  MeetingPhase phaseAt(const QDateTime& now) const;
  // "Starts in N min" or "Starting now" while soon, "In progress" while live.
  std::optional<QString> statusAt(const QDateTime& now) const;
  // While live only the link and dismiss actions.
  QList<ForYouAction> actionsAt(const QDateTime& now) const;

  bool operator==(const ForYouCard&) const = default;
};
size_t qHash(const ForYouCard& card, size_t seed = 0);

// A card that invites the user to connect a channel (an app, WhatsApp, the caller).
bool isForYouChannelCard(const ForYouCard& card);

// The subtitle line of the opened card.
std::optional<QString> openedSubtitle(const ForYouCard& card);

// What a card draws differently as time moves on, beyond its ages and the words of its status
// ("Starts in 4 min"), which a view writes again in place: whether a status shows, whether its
// meeting is live, and the actions it offers. A view draws the card again only when this changes.
struct ForYouTimeShape {
  bool status = false;
  bool live = false;
  QStringList actions;
  bool operator==(const ForYouTimeShape&) const = default;
};
ForYouTimeShape forYouTimeShape(const ForYouCard& card, const QDateTime& at);

// The card's (and the action's) properties of every For You analytics event.
Json forYouEventProperties(const ForYouCard& card,
                           const std::optional<ForYouAction>& action = std::nullopt);
