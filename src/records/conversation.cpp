/*
 * Translates conversations between the service's JSON and typed values, and derives what is shown
 * of them: title, emoji and whether they are active. Reading settles the odd cases once, replacing
 * unknown names, blank emoji and categories and negative counts, so the display methods need not
 * check for them again.
 */
#include "records/conversation.h"

#include <QHashFunctions>
#include <QTimeZone>
#include <array>
#include <utility>

#include "core/utils/json.h"

// There is no default label, so a compiler that warns about unhandled enumerators points here when
// one is added. The return after the switch serves chat.
QString wireName(ConversationKind kind) {
  switch (kind) {
    case ConversationKind::routine:
      return QStringLiteral("routine");
    case ConversationKind::call:
      return QStringLiteral("call");
    case ConversationKind::chat:
      break;
  }
  return QStringLiteral("chat");
}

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

// Compares against wireName, so each name is spelled in one place. Chat is left out as the
// fallback; a new kind has to join the list or it reads as chat.
ConversationKind conversationKindNamed(const QString& wire) {
  for (auto k : {ConversationKind::routine, ConversationKind::call})
    if (wire == wireName(k)) return k;
  return ConversationKind::chat;
}

ConversationStatus conversationStatusNamed(const QString& wire) {
  for (auto s : {ConversationStatus::working, ConversationStatus::waiting})
    if (wire == wireName(s)) return s;
  return ConversationStatus::idle;
}

// Drops the outer blanks before deciding: "  travel " reads as "travel", and "   " as none.
std::optional<QString> readNonBlank(const Json& object, std::string_view key) {
  std::optional<QString> text = readStringOrNull(object, key);
  if (!text) return std::nullopt;
  QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

Conversation Conversation::fromJson(const Json& json) {
  Conversation c;
  c.id = readString(json, "id");
  c.title = readString(json, "title");
  c.kind = conversationKindNamed(readString(json, "kind"));
  c.status = conversationStatusNamed(readString(json, "status"));
  c.activity = readStringOrNull(json, "activity");
  c.lastMessage = readStringOrNull(json, "lastMessage");
  c.emoji = readNonBlank(json, "emoji");
  c.category = readNonBlank(json, "category");
  // A count of -3 becomes 0, which keeps the field's promise never to be negative.
  c.needsYou = std::max<qint64>(0, readInt(json, "needsYou"));
  c.callId = readStringOrNull(json, "callId");
  c.createdAt = readDate(json, "createdAt", QTimeZone::utc());
  c.updatedAt = readDate(json, "updatedAt", QTimeZone::utc());
  return c;
}

Json Conversation::toJson() const {
  Json out = Json::object();
  out["id"] = toStd(id);
  out["title"] = toStd(title);
  out["kind"] = toStd(wireName(kind));
  out["status"] = toStd(wireName(status));
  out["activity"] = textOrNull(activity);
  out["lastMessage"] = textOrNull(lastMessage);
  out["emoji"] = textOrNull(emoji);
  out["category"] = textOrNull(category);
  out["needsYou"] = needsYou;
  out["callId"] = textOrNull(callId);
  out["createdAt"] = toStd(iso(createdAt));
  out["updatedAt"] = toStd(iso(updatedAt));
  return out;
}

// The activity belongs to the state before the send, so it goes. updatedAt stays, so the copy
// keeps its place in a list ordered by it.
Conversation Conversation::markedWorking() const {
  Conversation c = *this;
  c.status = ConversationStatus::working;
  c.activity.reset();
  return c;
}

QString Conversation::displayTitle() const {
  return title.trimmed().isEmpty() ? QStringLiteral("New chat") : title;
}

// The waiting status alone is not enough: a waiting conversation with needsYou at 0 is not active,
// while an idle one with needsYou at 1 is.
bool Conversation::isActive() const {
  return status == ConversationStatus::working || needsYou > 0;
}

QString Conversation::displayEmoji() const { return emoji ? *emoji : categoryEmoji(category); }

QString Conversation::categoryEmoji(const std::optional<QString>& category) {
  // The declared size has to match the rows: too many do not compile, and too few leave null names
  // at the end. Names must be in lower case, because the word is lowered before the comparison.
  static const std::array<std::pair<const char*, const char*>, 28> table{{
      {"travel", "\u2708\uFE0F"},
      {"trip", "\u2708\uFE0F"},
      {"flights", "\u2708\uFE0F"},
      {"food", "\U0001F37D\uFE0F"},
      {"groceries", "\U0001F37D\uFE0F"},
      {"dining", "\U0001F37D\uFE0F"},
      {"restaurant", "\U0001F37D\uFE0F"},
      {"shopping", "\U0001F6CD\uFE0F"},
      {"family", "\U0001F468\u200D\U0001F469\u200D\U0001F467"},
      {"work", "\U0001F4BC"},
      {"career", "\U0001F4BC"},
      {"health", "\U0001F4AA"},
      {"fitness", "\U0001F4AA"},
      {"home", "\U0001F3E0"},
      {"finance", "\U0001F4B3"},
      {"money", "\U0001F4B3"},
      {"bills", "\U0001F4B3"},
      {"events", "\U0001F389"},
      {"event", "\U0001F389"},
      {"celebration", "\U0001F389"},
      {"mail", "\u2709\uFE0F"},
      {"email", "\u2709\uFE0F"},
      {"calendar", "\U0001F4C5"},
      {"schedule", "\U0001F4C5"},
      {"errands", "\U0001F4DD"},
      {"learning", "\U0001F4DA"},
      {"education", "\U0001F4DA"},
      {"research", "\U0001F50E"},
  }};
  if (category) {
    // " Travel" becomes "travel" and finds its row, but only whole words match, so "travels" ends
    // at the speech balloon.
    const QString word = category->trimmed().toLower();
    for (const auto& [name, emoji] : table)
      if (word == QLatin1String(name)) return QString::fromUtf8(emoji);
  }
  return QStringLiteral("\U0001F4AC");
}

size_t qHash(const Conversation& c, size_t seed) {
  seed = qHashMulti(seed, c.id, c.title, int(c.kind), int(c.status));
  seed = hashOptional(c.activity, seed);
  seed = hashOptional(c.lastMessage, seed);
  seed = hashOptional(c.emoji, seed);
  seed = hashOptional(c.category, seed);
  seed = qHashMulti(seed, c.needsYou);
  seed = hashOptional(c.callId, seed);
  // Dates that name the same instant compare equal whatever their time zone, so the hash takes
  // milliseconds since the epoch: 10:00 UTC and 12:00 at UTC+2 add the same value.
  return qHashMulti(seed, c.createdAt.toMSecsSinceEpoch(), c.updatedAt.toMSecsSinceEpoch());
}
