#pragma once

#include <QList>
#include <QString>

#include "core/utils/json_types.h"

// The kinds of notification the user can turn off, in the order the screen lists them.
enum class NotificationToggle { needsYou, done, updates, forYou };

inline const QList<NotificationToggle> kNotificationToggles = {
    NotificationToggle::needsYou, NotificationToggle::done, NotificationToggle::updates,
    NotificationToggle::forYou};

// The toggle's JSON key on the service, also the end of its switch's key.
QString toggleKey(NotificationToggle toggle);
QString toggleTitle(NotificationToggle toggle);
QString toggleSubtitle(NotificationToggle toggle);
// "NotificationToggle." followed by the value's name.
QString toString(NotificationToggle toggle);

// Which kinds of notification the service may send the user.
struct NotificationPrefs {
  bool needsYou = true;
  bool done = true;
  bool updates = true;
  bool forYou = true;

  // Only a JSON boolean counts: anything else (missing, null, a text) is on.
  static NotificationPrefs fromJson(const Json& json);
  Json toJson() const;
  bool valueOf(NotificationToggle toggle) const;
  NotificationPrefs withToggle(NotificationToggle toggle, bool on) const;

  bool operator==(const NotificationPrefs&) const = default;
};
