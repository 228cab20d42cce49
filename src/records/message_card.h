#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/utils/json_types.h"
#include "records/card_action.h"
#include "records/connect_accounts.h"
#include "records/media_ref.h"
#include "records/option_photo.h"
#include "records/payment_request.h"
#include "records/pending_send.h"

// What a card asks of the user.
enum class CardKind { approval, question, connect, payment, humanCheck, takeover, countdown };
// Where a card stands.
enum class CardStatus { pending, approved, denied, answered, expired, cancelled, changed };
// What the user answers to a card; only ever sent.
enum class CardChoice { approve, deny, always, answer };

QString wireName(CardKind kind);
QString wireName(CardStatus status);
QString wireName(CardChoice choice);
// Compared exactly; anything unknown or missing is question.
CardKind cardKindNamed(const QString& wire);
// Anything unknown or missing is expired.
CardStatus cardStatusNamed(const QString& wire);

// A button of a question card.
struct CardButton {
  QString label;
  QString style;

  bool operator==(const CardButton&) const = default;
};

// The interactive card a message of role card carries: an approval, a question, a connect
// request, a payment, a human check, a browser take-over or a countdown.
struct MessageCard {
  CardKind kind = CardKind::question;
  CardStatus status = CardStatus::expired;
  QString title;
  std::optional<QString> detail;  // labelled lines the card views turn into rows
  std::optional<QStringList> options;
  std::optional<QString> answer;  // also the account id a connect card used
  std::optional<QString> toolkit;
  std::optional<QString> url;  // an in-app route when it starts with "/"
  std::optional<QString> taskId;
  bool secret = false;          // the answer is typed hidden
  std::optional<QString> site;  // whose sign-in the user may keep
  bool askUsername = false;
  std::optional<CardAction> action;
  std::optional<QString> alwaysAllows;  // the rule a don't-ask-again answer stores
  bool email = false;
  std::optional<QString> look;
  std::optional<QString> done;
  std::optional<QString> hint;
  std::optional<QString> signature;  // as sent, not trimmed
  bool signatureImage = false;
  std::optional<PaymentRequest> payment;
  QList<MediaRef> media;
  QList<OptionPhoto> choices;
  std::optional<PendingSend> send;
  QList<CardButton> actions;
  std::optional<ConnectAccounts> accounts;
  std::vector<Json> rows;  // a digest card's rows
  std::optional<QString> step;

  // Never fails: a value of the wrong kind reads as the field's default.
  static MessageCard fromJson(const Json& json);
  Json toJson() const;
  // Whether the card's link is a route inside the application.
  bool opensInApp() const;

  // Every field counts, the rows by their JSON values: a card changed only in its rows or its
  // step must be drawn again.
  bool operator==(const MessageCard& other) const;
};

size_t qHash(const CardButton& button, size_t seed = 0);
size_t qHash(const MessageCard& card, size_t seed = 0);

// Whether two JSON values are the same: objects whatever their key order, numbers by value.
bool sameJson(const Json& a, const Json& b);
// A hash that agrees with sameJson.
size_t qHashJson(const Json& value, size_t seed = 0);
