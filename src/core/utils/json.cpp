#include "core/utils/json.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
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

// A syntax check of JSON text in one pass that builds nothing. The parser's own failure path
// quotes what it read, escaping it character by character, which for some malformed texts (a
// long run of tabs) costs hundreds of times what parsing does; text reaches the parser only once
// it is known to be well formed (UTF-8 included, and escaped surrogates in pairs), no deeper
// than kMaxJsonDepth and within kMaxJsonValues and kMaxJsonMembers.
class SyntaxCheck {
 public:
  explicit SyntaxCheck(QByteArrayView text) : p_(text.data()), end_(p_ + text.size()) {}

  bool wellFormed() {
    // The parser skips a byte order mark at the start.
    if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
    std::vector<char> open;    // the closing bracket of each list or object we are in
    std::vector<int> members;  // the members read so far of each object we are in
    int values = 0;
    for (;;) {
      // A value is expected here.
      skipSpace();
      if (p_ == end_ || ++values > kMaxJsonValues) return false;
      const char c = *p_;
      if (c == '[' || c == '{') {
        if (int(open.size()) >= kMaxJsonDepth) return false;
        ++p_;
        open.push_back(c == '[' ? ']' : '}');
        if (c == '{') members.push_back(0);
        skipSpace();
        if (p_ != end_ && *p_ == open.back()) {
          ++p_;
          close(open, members);
        } else {
          if (c == '{' && !member(members)) return false;
          continue;
        }
      } else if (!scalar()) {
        return false;
      }
      // After a value: a separator, or the ends of what it closes.
      for (;;) {
        skipSpace();
        if (open.empty()) return p_ == end_;
        if (p_ == end_) return false;
        const char next = *p_++;
        if (next == open.back()) {
          close(open, members);
          continue;
        }
        if (next != ',') return false;
        if (open.back() == '}' && !member(members)) return false;
        break;
      }
    }
  }

 private:
  const char* p_;
  const char* end_;

  static void close(std::vector<char>& open, std::vector<int>& members) {
    if (open.back() == '}') members.pop_back();
    open.pop_back();
  }

  // The key of one more member of the innermost object.
  bool member(std::vector<int>& members) { return ++members.back() <= kMaxJsonMembers && key(); }

  void skipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  bool take(char c) {
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  bool key() {
    skipSpace();
    if (p_ == end_ || *p_ != '"' || !string()) return false;
    skipSpace();
    return take(':');
  }

  bool scalar() {
    switch (*p_) {
      case '"':
        return string();
      case 't':
        return word("true");
      case 'f':
        return word("false");
      case 'n':
        return word("null");
      default:
        return number();
    }
  }

  bool word(std::string_view w) {
    if (end_ - p_ < qsizetype(w.size()) || std::string_view(p_, w.size()) != w) return false;
    p_ += w.size();
    return true;
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }
  static bool hexDigit(char c) {
    return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }

  bool digits() {
    if (p_ == end_ || !digit(*p_)) return false;
    while (p_ != end_ && digit(*p_)) ++p_;
    return true;
  }

  bool number() {
    take('-');
    if (take('0')) {
      // No leading zeros.
    } else if (!digits()) {
      return false;
    }
    if (take('.') && !digits()) return false;
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (!take('+')) take('-');
      if (!digits()) return false;
    }
    return true;
  }

  // Four hex digits after "\\u", as a number; -1 when they are not there.
  int codeUnit() {
    int unit = 0;
    for (int i = 0; i < 4; ++i) {
      if (p_ == end_ || !hexDigit(*p_)) return -1;
      const char h = *p_++;
      unit = unit * 16 + (digit(h) ? h - '0' : (h | 0x20) - 'a' + 10);
    }
    return unit;
  }

  // One character of UTF-8 whose first byte (0x80 or above) was read, as RFC 3629 has it: no
  // overlong forms, no surrogates, nothing above U+10FFFF.
  bool multiByte(unsigned char lead) {
    int more;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    for (int i = 0; i < more; ++i) {
      if (p_ == end_) return false;
      const auto c = static_cast<unsigned char>(*p_++);
      if (c < low || c > high) return false;
      low = 0x80;
      high = 0xBF;
    }
    return true;
  }

  bool string() {
    ++p_;  // the opening quote
    while (p_ != end_) {
      const auto c = static_cast<unsigned char>(*p_++);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c >= 0x80) {
        if (!multiByte(c)) return false;
        continue;
      }
      if (c != '\\') continue;
      if (p_ == end_) return false;
      const char escaped = *p_++;
      if (escaped == 'u') {
        const int unit = codeUnit();
        if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
        // A high surrogate stands only before a low one.
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          if (!take('\\') || !take('u')) return false;
          const int second = codeUnit();
          if (second < 0xDC00 || second > 0xDFFF) return false;
        }
      } else if (std::string_view("\"\\/bfnrt").find(escaped) == std::string_view::npos) {
        return false;
      }
    }
    return false;
  }
};

}  // namespace

std::optional<Json> parseJsonOrNull(QByteArrayView utf8) {
  if (!SyntaxCheck(utf8).wellFormed()) return std::nullopt;
  Json value = Json::parse(utf8.begin(), utf8.end(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

const Json& readMember(const Json& object, std::string_view key) {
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
      if (deeperThan(value, kMaxTextDepth)) return toQString(value.type_name());
      return toQString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
    default:
      return toQString(value.type_name());
  }
}

QString readString(const Json& object, std::string_view key, const QString& fallback) {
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
  for (const auto& item : *v) out.append(jsonText(item));
  return out;
}

qint64 readInt(const Json& object, std::string_view key, qint64 fallback) {
  const Json* v = field(object, key);
  if (!v) return fallback;
  if (v->is_number_unsigned()) {
    const auto u = v->get<quint64>();
    return u <= quint64(std::numeric_limits<qint64>::max()) ? qint64(u) : fallback;
  }
  if (v->is_number_integer()) return v->get<qint64>();
  if (v->is_number_float()) {
    const double d = std::trunc(v->get<double>());
    // 2^63 itself is out of range; every double below it converts exactly.
    if (std::isnan(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) return fallback;
    return qint64(d);
  }
  if (v->is_string()) {
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = toQString(v->get_ref<const std::string&>());
    if (!whole.match(text).hasMatch()) return fallback;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok ? n : fallback;
  }
  return fallback;
}

bool readBool(const Json& object, std::string_view key, bool fallback) {
  const Json* v = field(object, key);
  return v && v->is_boolean() ? v->get<bool>() : fallback;
}

std::optional<QDateTime> parseIsoDateTime(QStringView text, const QTimeZone& zone) {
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
    const int offsetBefore = zone.offsetFromUtc(asUtc.addDays(-1));
    QDateTime shifted = asUtc.addSecs(-offsetBefore);
    if (!shifted.isValid()) return std::nullopt;
    return shifted.toTimeZone(zone);
  }
  QDateTime utc(date, time, QTimeZone::utc());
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
  const QString year = d.year() >= 0 && d.year() <= 9999 ? QString::asprintf("%04d", d.year())
                                                         : QString::asprintf("%+07d", d.year());
  return year + QString::asprintf("-%02d-%02dT%02d:%02d:%02d.%03dZ", d.month(), d.day(), t.hour(),
                                  t.minute(), t.second(), t.msec());
}

std::optional<QString> isoOrNull(const std::optional<QDateTime>& instant) {
  if (!instant) return std::nullopt;
  return iso(*instant);
}

Json textOrNull(const std::optional<QString>& text) {
  return text ? Json(toStd(*text)) : Json(nullptr);
}
