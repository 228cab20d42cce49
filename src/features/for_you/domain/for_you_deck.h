#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

// One action of a For You card.
struct ForYouAction {
  QString id;
  QString label;
  bool operator==(const ForYouAction&) const = default;
};

// One card of the For You deck; only what the home screen reads of it.
struct ForYouCard {
  QString id;
  QString kind;
  QList<ForYouAction> actions;
  std::optional<QDateTime> expiresAt;
  // The card's layout style ("connect", "call", "card"), when it names one.
  std::optional<QString> style;
  // What a reply-drafts card still needs; a card that lists some is a pending reply.
  QStringList needs;

  bool isPendingReply() const;
  // The spending prompts card.
  bool isPrompts() const;
  // Whether the card is live at `now`: no expiry, or one after now.
  bool liveAt(const QDateTime& now) const;
  bool operator==(const ForYouCard&) const = default;
};

// A card that invites the user to connect a channel (an app, WhatsApp, the caller).
bool isForYouChannelCard(const ForYouCard& card);

// The picture of a served pill: a service path, drawn in the chip's colour when tinted.
struct HomePillImage {
  QString url;
  bool tint = false;
  bool operator==(const HomePillImage&) const = default;
};

struct HomePillChat {
  QString text;
  bool operator==(const HomePillChat&) const = default;
};
struct HomePillCard {
  QString cardId;
  QString action;
  bool operator==(const HomePillCard&) const = default;
};
struct HomePillOpen {
  QString screen;
  bool operator==(const HomePillOpen&) const = default;
};
// An action the client does not know.
struct HomePillOther {
  bool operator==(const HomePillOther&) const = default;
};
using HomePillAction = std::variant<HomePillChat, HomePillCard, HomePillOpen, HomePillOther>;

// A suggestion the service serves for the home row.
struct HomePill {
  QString id;
  QString kind;
  QString label;
  QString icon;
  HomePillAction action = HomePillOther{};
  std::optional<QString> app;
  std::optional<HomePillImage> image;
  std::optional<QDateTime> expiresAt;
  bool operator==(const HomePill&) const = default;
};

// The deck: its cards and, when the service sent a list (even an empty one), its home pills.
struct ForYouDeck {
  QList<ForYouCard> cards;
  std::optional<QList<HomePill>> pills;
  bool operator==(const ForYouDeck&) const = default;
};
