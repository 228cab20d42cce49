/*
 * Trims both fields before checking the link, so a link of nothing but spaces counts as missing,
 * while an empty code is let through.
 */
#include "features/invite/domain/invite.h"

#include "core/utils/json.h"

Invite Invite::fromJson(const Json& json) {
  const Json object = json.is_object() ? json : Json::object();
  Invite invite{readString(object, "code").trimmed(), readString(object, "url").trimmed()};
  if (invite.url.isEmpty()) throw FormatError("The invite has no link.");
  return invite;
}
