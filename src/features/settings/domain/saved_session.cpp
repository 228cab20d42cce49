/*
 * Turns a saved sign-in's record into JSON and back, and hashes it for Qt's hashed containers.
 */
#include "features/settings/domain/saved_session.h"

#include "core/utils/json.h"

SavedSession SavedSession::fromJson(const Json& json) {
  return SavedSession{
      .id = readString(json, "id"),
      .site = readString(json, "site"),
      .store = secret_store::fromWire(readStringOrNull(json, "store")),
      .savedAt = readDate(json, "savedAt"),
  };
}

Json SavedSession::toJson() const {
  return Json{{"id", toStd(id)},
              {"site", toStd(site)},
              {"store", toStd(secret_store::wireName(store))},
              {"savedAt", toStd(iso(savedAt))}};
}

// Takes in the same four fields the defaulted equality compares, so equal sessions hash alike.
size_t qHash(const SavedSession& session, size_t seed) {
  return qHashMulti(seed, session.id, session.site, int(session.store), session.savedAt);
}
