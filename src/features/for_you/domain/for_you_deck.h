#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

#include "core/utils/json_types.h"
#include "features/for_you/domain/for_you_card.h"
#include "features/for_you/domain/for_you_parts.h"

// Start a chat with this text.
struct HomePillChat {
  QString text;
  bool operator==(const HomePillChat&) const = default;
};
// Run that action of that deck card.
struct HomePillCard {
  QString cardId;
  QString action;
  bool operator==(const HomePillCard&) const = default;
};
// Open a screen: "drafts", "meetings", "whatsapp" or an in-app route.
struct HomePillOpen {
  QString screen;
  bool operator==(const HomePillOpen&) const = default;
};
// What a pill does, told by the action's "type".
using HomePillAction = std::variant<HomePillChat, HomePillCard, HomePillOpen>;
// None for anything but a "chat", "card" or "open" action with its fields filled.
std::optional<HomePillAction> parseHomePillAction(const Json& value);

// A short suggestion the service serves for the home screen.
struct HomePill {
  QString id;
  QString kind;
  QString label;
  QString icon;
  HomePillAction action;
  std::optional<QString> app;
  std::optional<HomePillImage> image;
  std::optional<QDateTime> expiresAt;
  std::optional<QString> reason;

  // None without an id, a label or a working action: a pill that does nothing is never shown.
  static std::optional<HomePill> tryParse(const Json& value);
  // No expiry, or one after now.
  bool isLiveAt(const QDateTime& now) const;
  bool operator==(const HomePill&) const = default;
};
size_t qHash(const HomePill& pill, size_t seed = 0);

// The deck: its cards in display order (inbox cards grouped), whether the service is preparing
// a new one, and its home pills. No pills (none) and an empty list differ: none means the reply
// had no usable list.
struct ForYouDeck {
  QList<ForYouCard> cards;
  bool refreshing = false;
  std::optional<QList<HomePill>> pills;

  // Never fails: anything that is not an object reads as an empty deck without pills.
  static ForYouDeck fromJson(const Json& value);
  ForYouDeck copyWith(std::optional<QList<ForYouCard>> nextCards,
                      std::optional<bool> nextRefreshing = std::nullopt) const;
  bool operator==(const ForYouDeck&) const = default;
};

// The inbox cards as one block where the first of them stood, sorted by tier (ties keep their
// order); the other cards keep theirs.
QList<ForYouCard> groupInbox(QList<ForYouCard> cards);

// The home carousel's remembered place.
struct HomeDeckPlace {
  std::optional<QString> cardId;  // the card shown last
  int index = 0;                  // its position then
  bool touched = false;           // the user touched the carousel, which stops its turning

  // The given fields replaced; an absent one is kept (so cardId cannot be cleared here).
  HomeDeckPlace copyWith(std::optional<QString> nextCardId, std::optional<int> nextIndex = {},
                         std::optional<bool> nextTouched = {}) const;
  // Where to stand in a list of card ids: the remembered card's position, else the remembered
  // index within the list; 0 for an empty list.
  int indexIn(const QStringList& ids) const;
  bool operator==(const HomeDeckPlace&) const = default;
};
