/*
 * Reads a conversation from its JSON record and turns its status to and from wire words, with idle
 * as the fallback both ways. The title is kept as received; blankness is dealt with only on
 * display.
 */
#include "features/conversations/domain/conversation.h"

#include <QTimeZone>

#include "core/utils/json.h"

QString wireName(ConversationStatus status) {
  switch (status) {
    case ConversationStatus::working:
      return QStringLiteral("working");
    case ConversationStatus::waiting:
      return QStringLiteral("waiting");
    case ConversationStatus::idle:
      break;
  }
  return QStringLiteral("idle");
}

ConversationStatus conversationStatusNamed(const QString& wire) {
  if (wire == QLatin1String("working")) return ConversationStatus::working;
  if (wire == QLatin1String("waiting")) return ConversationStatus::waiting;
  return ConversationStatus::idle;
}

Conversation Conversation::fromJson(const Json& json) {
  Conversation c;
  c.id = readString(json, "id");
  c.title = readString(json, "title");
  c.status = conversationStatusNamed(readString(json, "status"));
  c.lastMessage = readStringOrNull(json, "lastMessage");
  c.updatedAt = readDate(json, "updatedAt", QTimeZone::utc());
  return c;
}

QString Conversation::displayTitle() const {
  // Only the test trims: a title with outer spaces is returned with them.
  return title.trimmed().isEmpty() ? QStringLiteral("New chat") : title;
}
