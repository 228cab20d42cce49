#pragma once

#include <QString>

#include "core/utils/json_types.h"

// The user's own invitation: the link to pass on, and the short code it carries.
struct Invite {
  QString code;  // may be empty
  QString url;   // never empty

  // Anything that is not an object reads as an empty one. Fails with a FormatError when there is
  // no link.
  static Invite fromJson(const Json& json);

  bool operator==(const Invite&) const = default;
};
