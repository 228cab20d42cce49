/*
 * Converts thread entries between the service's JSON and Message, builds the local entry for a
 * message being sent, and makes changed copies of entries. A local entry is known by the prefix of
 * its id, which is built from the client id. The methods that change something return a copy, so
 * the caller has to put that copy in the old entry's place.
 */
#include "records/message.h"

#include <QHashFunctions>
#include <QTimeZone>

#include "core/text/bounded_markdown.h"
#include "core/utils/json.h"

QString wireName(MessageRole role) {
  switch (role) {
    case MessageRole::user:
      return QStringLiteral("user");
    case MessageRole::assistant:
      return QStringLiteral("assistant");
    case MessageRole::activity:
      return QStringLiteral("activity");
    case MessageRole::card:
      return QStringLiteral("card");
    case MessageRole::system:
      break;
  }
  return QStringLiteral("system");
}

// A new role has to join this list, or its own wire name would read as system.
MessageRole messageRoleNamed(const QString& wire) {
  for (auto r :
       {MessageRole::user, MessageRole::assistant, MessageRole::activity, MessageRole::card})
    if (wire == wireName(r)) return r;
  return MessageRole::system;
}

Message Message::fromJson(const Json& json) {
  Message m;
  m.id = readString(json, "id");
  m.conversationId = readString(json, "conversationId");
  m.role = messageRoleNamed(readString(json, "role"));
  // The cut applies to text read from JSON; optimistic and withText take theirs as given.
  m.text = cutToLength(readString(json, "text"), kMaxMessageLength);
  m.title = readStringOrNull(json, "title");
  // MessageCard::fromJson makes a card of anything, so a null must not reach it, or an entry
  // without a card would get one with default values.
  if (json.is_object())
    if (const auto card = json.find("card"); card != json.end() && card->is_object())
      m.card = MessageCard::fromJson(*card);
  m.clientId = readStringOrNull(json, "clientId");
  m.createdAt = readDate(json, "createdAt", QTimeZone::utc());
  if (json.is_object())
    if (const auto media = json.find("media"); media != json.end())
      m.media = MediaRef::listOf(*media);
  return m;
}

// A missing card is written as null, while empty media leaves its key out. Delivery is not
// written, so an entry that failed to send reads back as delivered.
Json Message::toJson() const {
  Json out = Json::object();
  out["id"] = toStd(id);
  out["conversationId"] = toStd(conversationId);
  out["role"] = toStd(wireName(role));
  out["text"] = toStd(text);
  out["title"] = textOrNull(title);
  out["card"] = card ? card->toJson() : Json(nullptr);
  out["clientId"] = textOrNull(clientId);
  out["createdAt"] = toStd(iso(createdAt));
  if (!media.isEmpty()) {
    Json list = Json::array();
    for (const MediaRef& m : media) list.push_back(m.toJson());
    out["media"] = std::move(list);
  }
  return out;
}

// "c1" gives "local:c1", so whoever holds the client id can work out the id of the entry
// optimistic made.
QString Message::localIdFor(const QString& clientId) {
  return QLatin1String(kLocalPrefix) + clientId;
}

bool Message::isLocal() const { return id.startsWith(QLatin1String(kLocalPrefix)); }

Message Message::optimistic(const QString& clientId, const QString& conversationId,
                            const QString& text, const QDateTime& now, Delivery delivery,
                            QList<MediaRef> media) {
  Message m;
  m.id = localIdFor(clientId);
  m.conversationId = conversationId;
  m.role = MessageRole::user;
  m.text = text;
  m.clientId = clientId;
  m.createdAt = now.toUTC();
  m.media = std::move(media);
  m.delivery = delivery;
  return m;
}

Message Message::withText(QString newText) const {
  Message m = *this;
  m.text = std::move(newText);
  return m;
}

// Passing none gives a copy without a card.
Message Message::withCard(std::optional<MessageCard> newCard) const {
  Message m = *this;
  m.card = std::move(newCard);
  return m;
}

Message Message::withDelivery(Delivery newDelivery) const {
  Message m = *this;
  m.delivery = newDelivery;
  return m;
}

size_t qHash(const Message& m, size_t seed) {
  seed = qHashMulti(seed, m.id, m.conversationId, int(m.role), m.text);
  seed = hashOptional(m.title, seed);
  // The flag is mixed in ahead of the card's own hash; an entry without a card adds just false.
  seed = m.card ? qHashMulti(seed, true, *m.card) : qHash(false, seed);
  seed = hashOptional(m.clientId, seed);
  seed = qHashMulti(seed, m.createdAt.toMSecsSinceEpoch(), int(m.delivery));
  return qHashRange(m.media.begin(), m.media.end(), seed);
}
