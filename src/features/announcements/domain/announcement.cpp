/*
 * Reads an announcement out of the service's reply, giving none when a required part is absent,
 * and makes the tapped copy.
 */
#include "features/announcements/domain/announcement.h"

#include "core/utils/json.h"

std::optional<Announcement> Announcement::fromJson(const Json& answer) {
  if (!answer.is_object()) return std::nullopt;
  const auto it = answer.find("announcement");
  if (it == answer.end() || it->is_null()) return std::nullopt;
  const Json& a = *it;
  // The values follow the order of the struct's fields; reordering those strings there would mix
  // them up here without an error.
  Announcement announcement{readString(a, "id"), readString(a, "label"), readString(a, "message"),
                            readString(a, "iconUrl"), readBool(a, "tapped")};
  if (announcement.id.isEmpty() || announcement.message.isEmpty() || announcement.iconUrl.isEmpty())
    return std::nullopt;
  return announcement;
}

Announcement Announcement::copyWith() const {
  Announcement next = *this;
  next.tapped = true;
  return next;
}
