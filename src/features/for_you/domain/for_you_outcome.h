#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <variant>

#include "core/utils/json_types.h"
#include "features/for_you/domain/for_you_card.h"
#include "records/pending_send.h"

// What the service answered to a card action. The deck state makes two outcomes of its own:
// ForYouGone and ForYouDropped.

// The action started work in a conversation; the card leaves the deck unless it stays.
struct ForYouTask {
  QString conversationId;
  bool stays = false;
  bool atStart = false;
  bool operator==(const ForYouTask&) const = default;
};

// Open this link (in the app when it is an in-app location).
struct ForYouOpen {
  QString url;
  std::optional<QString> app;
  bool operator==(const ForYouOpen&) const = default;
};

struct ForYouDismissed {
  std::optional<QString> said;
  bool operator==(const ForYouDismissed&) const = default;
};

struct ForYouSnoozed {
  bool operator==(const ForYouSnoozed&) const = default;
};

// A message goes out after a countdown.
struct ForYouSending {
  PendingSend send;
  bool operator==(const ForYouSending&) const = default;
};

// The card was answered; its replacement when the service sends one.
struct ForYouAnswered {
  std::optional<ForYouCard> card;
  std::optional<QString> said;
  bool operator==(const ForYouAnswered&) const = default;
};

// An account the connect sheet offers instead of connecting.
struct ForYouConnectUse {
  QString accountId;
  QString address;
  bool operator==(const ForYouConnectUse&) const = default;
};

// The action needs an account of another app first.
struct ForYouConnect {
  QString title;
  QString body;
  QString accountId;
  QString app;
  QString appName;
  QList<ForYouConnectUse> use;
  QString connectLabel;
  QString notNowLabel;

  // None unless "need" names an account and an app.
  static std::optional<ForYouConnect> tryParse(const Json& object);
  bool operator==(const ForYouConnect&) const = default;
};

// The service only answered with a line to show.
struct ForYouSaid {
  QString said;
  bool operator==(const ForYouSaid&) const = default;
};

// The card no longer exists on the service.
struct ForYouGone {
  QString message;
  bool operator==(const ForYouGone&) const = default;
};

// The deck state was rebuilt (another user signed in, say) while the call ran: the result was
// ignored.
struct ForYouDropped {
  bool operator==(const ForYouDropped&) const = default;
};

using ForYouOutcome =
    std::variant<ForYouTask, ForYouOpen, ForYouDismissed, ForYouSnoozed, ForYouSending,
                 ForYouAnswered, ForYouConnect, ForYouSaid, ForYouGone, ForYouDropped>;

// The outcome the reply tells, or none when it tells nothing the client can use.
std::optional<ForYouOutcome> parseForYouOutcome(const Json& value);
