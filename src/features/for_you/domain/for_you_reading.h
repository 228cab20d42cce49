#pragma once

#include <QString>
#include <optional>
#include <string_view>

#include "core/utils/json.h"

// How the For You records read the service's fields: the text form of a value (readString), then
// trimmed or made readable, with an empty result standing for none.
namespace for_you_reading {

inline std::optional<QString> nonEmpty(QString text) {
  if (text.isEmpty()) return std::nullopt;
  return text;
}

// The trimmed text form; empty for none.
inline QString trimmed(const Json& object, std::string_view key) {
  return readString(object, key).trimmed();
}
inline std::optional<QString> trimmedOrNone(const Json& object, std::string_view key) {
  return nonEmpty(trimmed(object, key));
}
// The text form through readableText, trimmed.
QString readable(const Json& object, std::string_view key);
inline std::optional<QString> readableOrNone(const Json& object, std::string_view key) {
  return nonEmpty(readable(object, key));
}
// The text form through readableTitle, trimmed.
QString title(const Json& object, std::string_view key);
inline std::optional<QString> titleOrNone(const Json& object, std::string_view key) {
  return nonEmpty(title(object, key));
}
// The value under the key when it is a string, else none.
std::optional<QString> stringOrNone(const Json& object, std::string_view key);
// The value under the key, or null when the key is absent or the value is no object.
const Json* objectAt(const Json& object, std::string_view key);
// The value under the key when it is a list, or null.
const Json* listAt(const Json& object, std::string_view key);
// The value under the key as sent; JSON null when it is absent.
const Json& valueAt(const Json& object, std::string_view key);

}  // namespace for_you_reading
