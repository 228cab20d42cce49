/*
 * Reads fields out of parsed JSON and turns values into text, numbers and instants. The field
 * readers share one lookup that treats a non-object, an absent key and null alike; each then
 * checks the type it needs and answers a mismatch with its fallback or nothing. A value of the
 * wrong shape raises an error only in asJson. Text goes through jsonText, and dates through
 * parseIsoDateTime followed by a range check.
 */
#include "core/utils/json.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/utils/json_limits.h"

namespace {

const Json* field(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(std::string(key));
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

// Writing nested values back as text recurses once per level; a reply nested deeper than any
// record is shown as its kind rather than risking the stack.
constexpr int kMaxTextDepth = 200;

// Walks with its own stack instead of recursing, so measuring a deep value cannot exhaust the call
// stack. The outermost list or object is level 1 and scalars add no level: with a limit of 2,
// [[1]] passes and [[[]]] is too deep.
bool deeperThan(const Json& value, int limit) {
  std::vector<std::pair<const Json*, int>> stack{{&value, 1}};
  while (!stack.empty()) {
    auto [v, depth] = stack.back();
    stack.pop_back();
    if (!v->is_structured()) continue;
    if (depth > limit) return true;
    for (const auto& child : *v) stack.emplace_back(&child, depth + 1);
  }
  return false;
}

}  // namespace

const Json& readMember(const Json& object, std::string_view key) {
  // One shared null gives the absent case something lasting to refer to. In the other case the
  // reference points into object and is valid only as long as that is.
  static const Json null;
  const Json* value = field(object, key);
  return value ? *value : null;
}

const Json& asJson(const Json& value) {
  if (!value.is_object())
    throw FormatError(std::string("Expected a JSON object, got ") + value.type_name());
  return value;
}

Json asJson(Json&& value) {
  // The const overload does the check and may throw, so the value is moved only once it is known
  // to be an object.
  asJson(static_cast<const Json&>(value));
  return std::move(value);
}

std::vector<Json> asJsonList(const Json& value) {
  std::vector<Json> out;
  if (!value.is_array()) return out;
  for (const auto& item : value)
    if (item.is_object()) out.push_back(item);
  return out;
}

std::vector<Json> asJsonList(Json&& value) {
  std::vector<Json> out;
  if (!value.is_array()) return out;
  for (auto& item : value)
    if (item.is_object()) out.push_back(std::move(item));
  return out;
}

std::vector<Json> itemsOf(const Json& value) {
  if (!value.is_object()) return {};
  auto it = value.find("items");
  return it == value.end() ? std::vector<Json>{} : asJsonList(*it);
}

std::vector<Json> itemsOf(Json&& value) {
  if (!value.is_object()) return {};
  auto it = value.find("items");
  return it == value.end() ? std::vector<Json>{} : asJsonList(std::move(*it));
}

QString doubleText(double value) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value))
    return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  if (value == 0) return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
  char buf[64];
  // Without a precision, to_chars writes the fewest digits that read back as the same double. The
  // scientific form always has one digit before the point, which makes digits and exponent easy to
  // separate.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  const bool negative = sci.front() == '-';
  if (negative) sci.erase(0, 1);
  const auto e = sci.find('e');
  std::string digits = sci.substr(0, e);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  const int exponent = std::stoi(sci.substr(e + 1));
  // With the digits d1…dk, the value is 0.d1…dk × 10^n.
  const int k = int(digits.size());
  // n is where the decimal point falls among the digits. 1500 gives "15" and n = 4, so two zeros
  // are added: 1500.0. 12.5 gives "125" and n = 2, so the point goes inside. 0.000001 has n = -5
  // and is still written out, while 1.5e-7 has n = -6 and keeps its exponent.
  const int n = exponent + 1;
  std::string out;
  if (k <= n && n <= 21) {
    out = digits + std::string(n - k, '0') + ".0";
  } else if (0 < n && n <= 21) {
    out = digits.substr(0, n) + "." + digits.substr(n);
  } else if (-6 < n && n <= 0) {
    out = "0." + std::string(-n, '0') + digits;
  } else {
    out = digits.substr(0, 1);
    if (k > 1) out += "." + digits.substr(1);
    out += (n - 1 >= 0 ? "e+" : "e-") + std::to_string(std::abs(n - 1));
  }
  return QString::fromStdString(negative ? "-" + out : out);
}

QString jsonText(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      return toQString(value.get_ref<const std::string&>());
    case Json::value_t::boolean:
      return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer:
      return QString::number(value.get<qint64>());
    case Json::value_t::number_unsigned:
      return QString::number(value.get<quint64>());
    case Json::value_t::number_float:
      return doubleText(value.get<double>());
    case Json::value_t::null:
      return QStringLiteral("null");
    case Json::value_t::object:
    case Json::value_t::array:
      // dump recurses, so the depth is measured before it is called. The replace handler
      // substitutes invalid UTF-8, where the default one would throw.
      if (deeperThan(value, kMaxTextDepth)) return toQString(value.type_name());
      return toQString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
    default:
      return toQString(value.type_name());
  }
}

QString readString(const Json& object, std::string_view key, const QString& fallback) {
  // A value of another type is converted, not refused: the number 5 reads as "5". The fallback
  // serves only an absent key or null.
  const Json* v = field(object, key);
  return v ? jsonText(*v) : fallback;
}

std::optional<QString> readStringOrNull(const Json& object, std::string_view key) {
  const Json* v = field(object, key);
  if (!v) return std::nullopt;
  return jsonText(*v);
}

std::optional<QStringList> readStringListOrNull(const Json& object, std::string_view key) {
  const Json* v = field(object, key);
  if (!v || !v->is_array()) return std::nullopt;
  QStringList out;
  out.reserve(qsizetype(v->size()));
  // Nothing is skipped, so positions match the source list; a null item becomes the text "null".
  for (const auto& item : *v) out.append(jsonText(item));
  return out;
}

qint64 readInt(const Json& object, std::string_view key, qint64 fallback) {
  const Json* v = field(object, key);
  if (!v) return fallback;
  // Tested first because is_number_integer() is also true for unsigned values, and reading one
  // above the qint64 maximum as signed would wrap to a negative number.
  if (v->is_number_unsigned()) {
    const auto u = v->get<quint64>();
    return u <= quint64(std::numeric_limits<qint64>::max()) ? qint64(u) : fallback;
  }
  if (v->is_number_integer()) return v->get<qint64>();
  if (v->is_number_float()) {
    // Rounds toward zero, so -2.9 reads as -2. The range is tested before the cast, since
    // converting a double that does not fit is undefined; infinities fail the same test.
    const double d = std::trunc(v->get<double>());
    // 2^63 itself is out of range; every double below it converts exactly.
    if (std::isnan(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) return fallback;
    return qint64(d);
  }
  if (v->is_string()) {
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = toQString(v->get_ref<const std::string&>());
    // toLongLong would skip leading white space; the pattern refuses it. Digits that overflow
    // qint64 pass the pattern, then clear ok and give the fallback.
    if (!whole.match(text).hasMatch()) return fallback;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok ? n : fallback;
  }
  return fallback;
}

bool readBool(const Json& object, std::string_view key, bool fallback) {
  // Strict, unlike readString: neither 1 nor the text "true" counts as a boolean.
  const Json* v = field(object, key);
  return v && v->is_boolean() ? v->get<bool>() : fallback;
}

namespace {

// Whether the text is an instant in the form the service writes, 2026-03-05T09:07:00.000Z. Live
// events and every page of records carry several, read without the pattern below.
bool inServiceForm(QStringView text) {
  // Each d stands for a digit and every other character for itself. The array size includes the
  // terminating zero, hence the -1 below.
  static constexpr char kForm[] = "dddd-dd-ddTdd:dd:dd.dddZ";
  if (text.size() != qsizetype(sizeof kForm - 1)) return false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (kForm[i] == 'd' ? c < u'0' || c > u'9' : c != char16_t(kForm[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<QDateTime> parseIsoDateTime(QStringView text, const QTimeZone& zone) {
  if (inServiceForm(text)) {
    const auto num = [text](qsizetype at, qsizetype length) {
      int n = 0;
      for (qsizetype i = at; i < at + length; ++i) n = n * 10 + (text[i].unicode() - u'0');
      return n;
    };
    const QDate date(num(0, 4), num(5, 2), num(8, 2));
    const QTime time(num(11, 2), num(14, 2), num(17, 2), num(20, 3));
    // The form check looks at digits only, so a month 13 or an hour 25 is caught here.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc());
  }
  // Groups 1 to 3 are the date, 4 to 6 the time, 7 the fraction, 8 the whole zone designator, and
  // 9 to 11 its sign, hours and minutes. A designator is accepted only after a time. Ending in \z
  // refuses a trailing line break, which $ would let through.
  static const QRegularExpression pattern(
      QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})"
                     "(?:[T ](\\d{2})(?::?(\\d{2})(?::?(\\d{2})(?:[.,](\\d+))?)?)?"
                     "( ?[zZ]| ?([-+])(\\d{2})(?::?(\\d{2}))?)?)?\\z"));
  const auto m = pattern.match(text);
  if (!m.hasMatch()) return std::nullopt;
  auto num = [&m](int group) { return m.capturedView(group).toInt(); };
  const QDate date(num(1), num(2), num(3));
  if (!date.isValid() || date.month() != num(2) || date.day() != num(3)) return std::nullopt;
  int ms = 0;
  // The fraction is cut to milliseconds, not rounded, and padded on the right: .5 is 500 ms and
  // .1239 is 123 ms.
  if (m.hasCaptured(7)) ms = m.capturedView(7).left(3).toString().leftJustified(3, u'0').toInt();
  const QTime time(m.hasCaptured(4) ? num(4) : 0, m.hasCaptured(5) ? num(5) : 0,
                   m.hasCaptured(6) ? num(6) : 0, ms);
  if (!time.isValid()) return std::nullopt;
  if (!m.hasCaptured(8)) {
    QDateTime local(date, time, zone);
    if (local.isValid()) return local;
    // A wall-clock time skipped when the clocks moved forward: read it with the offset in force
    // just before, which lands as far past the change as the time was past its start.
    const QDateTime asUtc(date, time, QTimeZone::utc());
    // A full day back is further than any zone offset, so reading the wall time as UTC cannot put
    // this past the change. Where +01:00 becomes +02:00 at 02:00, 02:30 takes 3600 seconds, giving
    // 01:30 UTC, which is 03:30 in the zone.
    const int offsetBefore = zone.offsetFromUtc(asUtc.addDays(-1));
    QDateTime shifted = asUtc.addSecs(-offsetBefore);
    if (!shifted.isValid()) return std::nullopt;
    return shifted.toTimeZone(zone);
  }
  QDateTime utc(date, time, QTimeZone::utc());
  // With Z this group is empty and the time is already UTC. Otherwise the offset is taken back
  // out: 12:00+02:00 is 10:00 UTC.
  if (m.hasCaptured(9)) {
    const int hours = num(10);
    const int minutes = m.hasCaptured(11) ? num(11) : 0;
    if (hours > 23 || minutes > 59) return std::nullopt;
    const int offset = (hours * 60 + minutes) * 60;
    utc = utc.addSecs(m.capturedView(9) == u"-" ? offset : -offset);
  }
  return utc;
}

std::optional<QDateTime> readDateOrNull(const Json& object, std::string_view key,
                                        const QTimeZone& zone) {
  const Json* v = field(object, key);
  if (!v || !v->is_string()) return std::nullopt;
  const auto instant = parseIsoDateTime(toQString(v->get_ref<const std::string&>()), zone);
  static const QDateTime earliest(QDate(kEarliestDateYear, 1, 1), QTime(0, 0), QTimeZone::utc());
  static const QDateTime latest(QDate(kLatestDateYear, 1, 1), QTime(0, 0), QTimeZone::utc());
  // The range includes the first instant of the earliest year and excludes that of the latest.
  if (!instant || *instant < earliest || *instant >= latest) return std::nullopt;
  return instant;
}

QDateTime readDate(const Json& object, std::string_view key, const QTimeZone& zone) {
  return readDateOrNull(object, key, zone)
      .value_or(QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()));
}

QString iso(const QDateTime& instant) {
  if (!instant.isValid()) return QString();
  const QDateTime utc = instant.toUTC();
  const QDate d = utc.date();
  const QTime t = utc.time();
  // Years outside four digits get a sign and six digits, such as +012026, so the year's end stays
  // clear.
  const QString year = d.year() >= 0 && d.year() <= 9999 ? QString::asprintf("%04d", d.year())
                                                         : QString::asprintf("%+07d", d.year());
  return year + QString::asprintf("-%02d-%02dT%02d:%02d:%02d.%03dZ", d.month(), d.day(), t.hour(),
                                  t.minute(), t.second(), t.msec());
}

std::optional<QString> isoOrNull(const std::optional<QDateTime>& instant) {
  if (!instant) return std::nullopt;
  // An instant that is present but invalid gives an empty text, not nullopt.
  return iso(*instant);
}

Json textOrNull(const std::optional<QString>& text) {
  return text ? Json(toStd(*text)) : Json(nullptr);
}
