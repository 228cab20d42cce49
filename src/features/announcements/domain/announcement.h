#pragma once

#include <QString>
#include <optional>

#include "core/utils/json_types.h"

// The one message the service may hold for the user, shown on the home screen with its icon.
struct Announcement {
  QString id;       // never empty
  QString label;    // may be empty
  QString message;  // never empty
  // Never empty. Only text here: whoever draws the icon fetches it over https alone.
  QString iconUrl;
  bool tapped = false;  // as the service reports it, or as this client recorded it

  // The answer's "announcement", or none when it is missing, null or lacks an id, a message or an
  // icon.
  static std::optional<Announcement> fromJson(const Json& answer);
  // The same announcement, tapped.
  Announcement copyWith() const;

  bool operator==(const Announcement&) const = default;
};
