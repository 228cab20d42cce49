/*
 * Turns a saved password's record into JSON and back, and hashes it for Qt's hashed containers.
 */
#include "features/settings/domain/saved_password.h"

#include "core/utils/json.h"

// Designated initializers must follow the order in which the struct declares its fields, so
// reordering the struct means reordering this list.
SavedPassword SavedPassword::fromJson(const Json& json) {
  return SavedPassword{
      .id = readString(json, "id"),
      .site = readString(json, "site"),
      .username = readString(json, "username"),
      .createdAt = readDate(json, "createdAt"),
      .store = secret_store::fromWire(readStringOrNull(json, "store")),
      .note = readStringOrNull(json, "note"),
  };
}

Json SavedPassword::toJson() const {
  Json json{{"id", toStd(id)},
            {"site", toStd(site)},
            {"username", toStd(username)},
            {"createdAt", toStd(iso(createdAt))},
            {"store", toStd(secret_store::wireName(store))}};
  if (note) json["note"] = toStd(*note);
  return json;
}

// The note's presence is hashed beside its text: a missing note and an empty one compare unequal,
// yet both give an empty string here.
size_t qHash(const SavedPassword& password, size_t seed) {
  return qHashMulti(seed, password.id, password.site, password.username, password.createdAt,
                    int(password.store), password.note.value_or(QString()),
                    password.note.has_value());
}
