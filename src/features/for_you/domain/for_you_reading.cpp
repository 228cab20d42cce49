/*
 * Looks up fields of a JSON object without failing on a missing key, a wrong type or a value that
 * is no object. The text readers return copies, while the object, list and value lookups point
 * into the JSON they were given, so that JSON must outlive the result.
 */
#include "features/for_you/domain/for_you_reading.h"

#include "core/text/readable_text.h"

namespace for_you_reading {

QString readable(const Json& object, std::string_view key) {
  // Trimmed last, so blanks left at the ends by readableText go too.
  return readableText(readString(object, key)).trimmed();
}

QString title(const Json& object, std::string_view key) {
  return readableTitle(readString(object, key)).trimmed();
}

std::optional<QString> stringOrNone(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(std::string(key));
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return toQString(it->get<std::string>());
}

const Json* objectAt(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(std::string(key));
  return it != object.end() && it->is_object() ? &*it : nullptr;
}

const Json* listAt(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(std::string(key));
  return it != object.end() && it->is_array() ? &*it : nullptr;
}

const Json& valueAt(const Json& object, std::string_view key) {
  // Static because it is returned by reference and must outlive the call.
  static const Json null;
  if (!object.is_object()) return null;
  const auto it = object.find(std::string(key));
  return it == object.end() ? null : *it;
}

}  // namespace for_you_reading
