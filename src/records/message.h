#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "core/utils/json_types.h"
#include "core/utils/shared_optional.h"
#include "records/media_ref.h"
#include "records/message_card.h"

// Who or what an entry of a thread is.
enum class MessageRole { user, assistant, activity, card, system };
// The local state of a message the user sends; every message from the service is delivered.
enum class Delivery { delivered, transcribing, sending, failed };

QString wireName(MessageRole role);
// Compared exactly; anything unknown or missing is system.
MessageRole messageRoleNamed(const QString& wire);

// One entry of a conversation's thread.
struct Message {
  static constexpr auto kLocalPrefix = "local:";

  QString id;              // "local:" and the client id until the service has stored it
  QString conversationId;  // empty for a conversation not created yet
  MessageRole role = MessageRole::system;
  QString text;  // Markdown for the assistant
  std::optional<QString> title;
  // Shared by copies: most messages have none, and a card is large.
  SharedOptional<MessageCard> card;
  std::optional<QString> clientId;
  QDateTime createdAt;  // threads are ordered by it
  QList<MediaRef> media;
  Delivery delivery = Delivery::delivered;  // never on the wire

  // Never fails: the card is read only from an object, every other key by its rule.
  static Message fromJson(const Json& json);
  Json toJson() const;

  static QString localIdFor(const QString& clientId);
  bool isLocal() const;
  // The bubble of a message the user is sending, created at `now`.
  static Message optimistic(const QString& clientId, const QString& conversationId,
                            const QString& text, const QDateTime& now,
                            Delivery delivery = Delivery::sending, QList<MediaRef> media = {});

  Message withText(QString newText) const;
  Message withCard(std::optional<MessageCard> newCard) const;
  Message withDelivery(Delivery newDelivery) const;

  bool operator==(const Message&) const = default;
};

size_t qHash(const Message& message, size_t seed = 0);
