/*
 * Maps each notification toggle to its key, its texts and its field in NotificationPrefs through
 * one table. Parsing, serialising, reading and changing preferences all go through that table, so
 * a new toggle needs an enum value, a field, a table row and an entry in kNotificationToggles.
 */
#include "features/notifications/domain/notification_prefs.h"

#include "core/utils/json.h"

namespace {

struct ToggleInfo {
  const char* name;
  const char* title;
  const char* subtitle;
  // A pointer to member lets the generic loops reach the right bool without a switch.
  bool NotificationPrefs::*field;
};

const ToggleInfo& infoOf(NotificationToggle toggle) {
  static const ToggleInfo kInfo[] = {
      {"needsYou", "Needs you", "Approvals and questions Brivo is waiting on",
       &NotificationPrefs::needsYou},
      {"done", "Done", "When a task finishes while you’re away", &NotificationPrefs::done},
      {"updates", "Updates", "Routine results and progress on long tasks",
       &NotificationPrefs::updates},
      {"forYou", "For You", "New cards worth a look, at most a few a day",
       &NotificationPrefs::forYou},
  };
  // The enum value is the index, so rows must keep the enum's order: forYou is 3 and picks the
  // fourth row.
  return kInfo[static_cast<int>(toggle)];
}

}  // namespace

// The key and the value's name are the same word.
QString toggleKey(NotificationToggle toggle) { return QString::fromLatin1(infoOf(toggle).name); }

// The texts contain typographic apostrophes, which a Latin-1 conversion would garble.
QString toggleTitle(NotificationToggle toggle) { return QString::fromUtf8(infoOf(toggle).title); }

QString toggleSubtitle(NotificationToggle toggle) {
  return QString::fromUtf8(infoOf(toggle).subtitle);
}

QString toString(NotificationToggle toggle) {
  return QStringLiteral("NotificationToggle.") + QString::fromLatin1(infoOf(toggle).name);
}

NotificationPrefs NotificationPrefs::fromJson(const Json& json) {
  NotificationPrefs prefs;
  // For {"done": false} this turns done off and leaves the other three on.
  for (NotificationToggle toggle : kNotificationToggles)
    prefs.*infoOf(toggle).field = readBool(json, infoOf(toggle).name, true);
  return prefs;
}

Json NotificationPrefs::toJson() const {
  Json json = Json::object();
  for (NotificationToggle toggle : kNotificationToggles)
    json[infoOf(toggle).name] = this->*infoOf(toggle).field;
  return json;
}

bool NotificationPrefs::valueOf(NotificationToggle toggle) const {
  return this->*infoOf(toggle).field;
}

// Works on a copy, so the caller can keep the old value to roll back to.
NotificationPrefs NotificationPrefs::withToggle(NotificationToggle toggle, bool on) const {
  NotificationPrefs next = *this;
  next.*infoOf(toggle).field = on;
  return next;
}
