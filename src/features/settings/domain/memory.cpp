/*
 * Converts a memory from and to JSON, and hashes the same three fields that equality compares, so
 * equal memories hash alike.
 */
#include "features/settings/domain/memory.h"

#include "core/utils/json.h"

Memory Memory::fromJson(const Json& json) {
  return Memory{
      .id = readString(json, "id"),
      .text = readString(json, "text"),
      .createdAt = readDate(json, "createdAt"),
  };
}

Json Memory::toJson() const {
  return Json{{"id", toStd(id)}, {"text", toStd(text)}, {"createdAt", toStd(iso(createdAt))}};
}

size_t qHash(const Memory& memory, size_t seed) {
  return qHashMulti(seed, memory.id, memory.text, memory.createdAt);
}
