#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "core/utils/json_types.h"

// A value that does not have the shape a record needs, such as a reply that is not an object.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How deep outside JSON may nest. Copying, writing and comparing a value recurse once per level,
// so a text nested deeper than any record is refused while it is read rather than risking the
// stack later.
inline constexpr int kMaxJsonDepth = 128;

// Why a text was refused: it is not JSON, or it holds more than the limits allow (json_limits.h).
enum class JsonRefusal { malformed, tooDeep, tooManyValues, tooManyMembers };

// A text read: its value, or why there is none.
struct JsonReading {
  std::optional<Json> value;
  JsonRefusal refusal = JsonRefusal::malformed;  // when there is no value

  // Refused for its size, not its form: more values in all, or members in one object, than
  // the limits allow. What follows the point where the limit was reached is not looked at.
  bool tooLarge() const {
    return !value &&
           (refusal == JsonRefusal::tooManyValues || refusal == JsonRefusal::tooManyMembers);
  }
};

// The JSON document in UTF-8 text, or why it was refused: not JSON, nested deeper than
// kMaxJsonDepth, or holding more values or members than kMaxJsonValues and kMaxJsonMembers.
// Every decoding of text from outside (replies, stored values, event frames) goes through here
// (or parseJsonOrNull), so that limits on what such text may hold apply in one place. Refusing a
// text costs no more than reading a good one of the same size.
JsonReading readJsonText(QByteArrayView utf8);
// readJsonText's value alone.
std::optional<Json> parseJsonOrNull(QByteArrayView utf8);
// The outline of a text too large to read whole: lists and objects nested deeper than `depth`
// read as null, and what they hold is only checked, counting against no limit but the depth. With
// depth 2 an event's envelope and the scalars of its data are read, and its lists are not.
JsonReading readJsonOutline(QByteArrayView utf8, int depth);

// The value itself when it is an object; a FormatError otherwise. A temporary is moved into the
// result, so `const Json& o = asJson(reply())` stays valid.
const Json& asJson(const Json& value);
Json asJson(Json&& value);

// The objects of a list, in order; anything that is not an object is left out, and anything that
// is not a list gives an empty list.
std::vector<Json> asJsonList(const Json& value);
std::vector<Json> asJsonList(Json&& value);

// The objects under `items` of a list reply; empty for anything else, a bare list included. A
// temporary's items are moved out rather than copied.
std::vector<Json> itemsOf(const Json& value);
std::vector<Json> itemsOf(Json&& value);

// Field readers. An absent key reads like null, and a value that is not an object has no keys.
// The value under the key itself (null when absent), for a list or an object inside a record.
const Json& readMember(const Json& object, std::string_view key);
QString readString(const Json& object, std::string_view key, const QString& fallback = QString());
std::optional<QString> readStringOrNull(const Json& object, std::string_view key);
std::optional<QStringList> readStringListOrNull(const Json& object, std::string_view key);
qint64 readInt(const Json& object, std::string_view key, qint64 fallback = 0);
bool readBool(const Json& object, std::string_view key, bool fallback = false);
// A text without a zone designator is a wall-clock time in `zone`.
std::optional<QDateTime> readDateOrNull(const Json& object, std::string_view key,
                                        const QTimeZone& zone = QTimeZone::systemTimeZone());
// As readDateOrNull, with the epoch for anything unreadable.
QDateTime readDate(const Json& object, std::string_view key,
                   const QTimeZone& zone = QTimeZone::systemTimeZone());

// The instant in UTC with milliseconds: 2026-03-05T09:07:00.000Z. Empty for an invalid instant.
QString iso(const QDateTime& instant);
std::optional<QString> isoOrNull(const std::optional<QDateTime>& instant);

// Writing a record: the text, or null when there is none.
Json textOrNull(const std::optional<QString>& text);

// A record's hash: an optional value mixed into `seed`, none hashing apart from every value.
template <class T>
size_t hashOptional(const std::optional<T>& value, size_t seed) {
  return value ? qHashMulti(seed, true, *value) : qHash(false, seed);
}

// An ISO 8601 date, or date and time of day with an optional zone designator; zone-less texts are
// read in `zone`. Nothing for text that does not parse or names a day or time that does not exist.
std::optional<QDateTime> parseIsoDateTime(QStringView text, const QTimeZone& zone);

// How a JSON scalar reads as plain text: a number in decimal (a floating-point number in its
// shortest round-trip form, whole ones with ".0"), a boolean as true or false, null as "null";
// lists and objects as compact JSON.
QString jsonText(const Json& value);

// The shortest decimal text that reads back as `value`, with ".0" on whole numbers and an
// exponent only from 1e21 up or below 1e-6 (as 1e+21 or 1.5e-7).
QString doubleText(double value);
