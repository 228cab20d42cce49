/*
 * Reads a routine from JSON, writes it back under the same keys, copies it with changes and hashes
 * it. A field added to the struct must be added by hand to fromJson, toJson and qHash, while the
 * defaulted equality picks it up by itself.
 */
#include "features/settings/domain/routine.h"

#include "core/utils/json.h"

namespace {

Json dateOrNull(const std::optional<QDateTime>& date) { return textOrNull(isoOrNull(date)); }

}  // namespace

Routine Routine::fromJson(const Json& json) {
  return Routine{
      .id = readString(json, "id"),
      .name = readString(json, "name"),
      .instruction = readString(json, "instruction"),
      .schedule = readString(json, "schedule"),
      .timezone = readString(json, "timezone"),
      .enabled = readBool(json, "enabled", true),
      .conversationId = readStringOrNull(json, "conversationId"),
      .connectionId = readStringOrNull(json, "connectionId"),
      .lastRunAt = readDateOrNull(json, "lastRunAt"),
      .nextRunAt = readDateOrNull(json, "nextRunAt"),
      .createdAt = readDate(json, "createdAt"),
  };
}

Json Routine::toJson() const {
  return Json{{"id", toStd(id)},
              {"name", toStd(name)},
              {"instruction", toStd(instruction)},
              {"schedule", toStd(schedule)},
              {"timezone", toStd(timezone)},
              {"enabled", enabled},
              {"conversationId", textOrNull(conversationId)},
              {"connectionId", textOrNull(connectionId)},
              {"lastRunAt", dateOrNull(lastRunAt)},
              {"nextRunAt", dateOrNull(nextRunAt)},
              {"createdAt", toStd(iso(createdAt))}};
}

Routine Routine::copyWith(std::optional<QString> newConversationId,
                          std::optional<bool> newEnabled) const {
  Routine copy = *this;
  // Both tests ask whether an argument was given, so copyWith(std::nullopt, false) disables the
  // copy and keeps its conversation id.
  if (newConversationId) copy.conversationId = std::move(newConversationId);
  if (newEnabled) copy.enabled = *newEnabled;
  return copy;
}

size_t qHash(const Routine& r, size_t seed) {
  const auto text = [](const std::optional<QString>& v) {
    // An absent id hashes as a text other than the empty one, so absent and empty ids feed
    // different values into the hash. An id with this very text would merely collide, as equality
    // still tells the two apart.
    return v.value_or(QStringLiteral("\x01"));
  };
  const auto date = [](const std::optional<QDateTime>& v) { return v.value_or(QDateTime()); };
  return qHashMulti(seed, r.id, r.name, r.instruction, r.schedule, r.timezone, r.enabled,
                    text(r.conversationId), text(r.connectionId), date(r.lastRunAt),
                    date(r.nextRunAt), r.createdAt);
}
