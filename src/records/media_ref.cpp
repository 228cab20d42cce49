/*
 * Reads and writes references to stored files. A single reference is read leniently; the list
 * reader is where those without an id are dropped.
 */
#include "records/media_ref.h"

#include <QHashFunctions>

#include "core/utils/json.h"

MediaRef MediaRef::fromJson(const Json& json) {
  MediaRef m;
  m.id = readString(json, "id");
  m.name = readString(json, "name");
  m.mime = readString(json, "mime");
  m.width = readInt(json, "width");
  m.height = readInt(json, "height");
  m.bytes = readInt(json, "bytes");
  return m;
}

QList<MediaRef> MediaRef::listOf(const Json& value) {
  QList<MediaRef> out;
  if (!value.is_array()) return out;
  for (const Json& item : value) {
    if (!item.is_object()) continue;
    MediaRef m = fromJson(item);
    if (!m.id.isEmpty()) out.append(std::move(m));
  }
  return out;
}

// An empty id is written like any other, but listOf leaves that reference out when the list is
// read back.
Json MediaRef::toJson() const {
  Json out = Json::object();
  out["id"] = toStd(id);
  out["name"] = toStd(name);
  out["mime"] = toStd(mime);
  out["width"] = width;
  out["height"] = height;
  out["bytes"] = bytes;
  return out;
}

size_t qHash(const MediaRef& m, size_t seed) {
  return qHashMulti(seed, m.id, m.name, m.mime, m.width, m.height, m.bytes);
}
