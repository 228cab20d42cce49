#include "core/utils/json.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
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

// Reads JSON text in one pass, building the value as it goes, and judges it as the JSON library's
// own parser does: the same grammar (a byte order mark at the start skipped, UTF-8 as RFC 3629
// has it, escaped surrogates only in pairs) and the same values (whole numbers unsigned, or signed
// when negative, and read as floating-point once they do not fit; a floating-point number that
// overflows refused; a repeated key keeps its first place and takes its last value). On top of
// that it refuses text nested deeper than kMaxJsonDepth or beyond kMaxJsonValues and
// kMaxJsonMembers as soon as it gets there. The library's parser is not used: it reads text a
// byte at a time into a token buffer, and its failure path quotes what it read, escaping it
// character by character, which for some malformed texts (a long run of tabs) costs hundreds of
// times what parsing does.
class Reader {
 public:
  explicit Reader(QByteArrayView text) : p_(text.data()), end_(p_ + text.size()) {}

  std::optional<Json> document() {
    if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
    Json value;
    if (!read(value, 0)) return std::nullopt;
    skipSpace();
    if (p_ != end_) return std::nullopt;
    return value;
  }

 private:
  const char* p_;
  const char* end_;
  int values_ = 0;
  // The members read so far of every object we are in, the innermost last; an object moves its
  // own out when it closes.
  std::vector<std::pair<std::string, Json>> members_;

  // One value, inside `depth` lists and objects.
  bool read(Json& out, int depth) {
    skipSpace();
    if (p_ == end_ || ++values_ > kMaxJsonValues) return false;
    switch (*p_) {
      case '{':
        return object(out, depth + 1);
      case '[':
        return array(out, depth + 1);
      case '"': {
        std::string text;
        if (!string(text)) return false;
        out = Json(std::move(text));
        return true;
      }
      case 't':
        return word("true", out, true);
      case 'f':
        return word("false", out, false);
      case 'n':
        return word("null", out, nullptr);
      default:
        return number(out);
    }
  }

  bool object(Json& out, int depth) {
    if (depth > kMaxJsonDepth) return false;
    ++p_;
    skipSpace();
    if (take('}')) {
      out = Json::object();
      return true;
    }
    const size_t first = members_.size();
    for (int count = 1;; ++count) {
      skipSpace();
      if (count > kMaxJsonMembers || p_ == end_ || *p_ != '"') return false;
      std::string key;
      if (!string(key)) return false;
      skipSpace();
      if (!take(':')) return false;
      Json value;
      if (!read(value, depth)) return false;
      const auto begin = members_.begin() + qsizetype(first);
      const auto same =
          std::find_if(begin, members_.end(), [&key](const auto& m) { return m.first == key; });
      if (same != members_.end())
        same->second = std::move(value);
      else
        members_.emplace_back(std::move(key), std::move(value));
      skipSpace();
      if (take('}')) break;
      if (!take(',')) return false;
    }
    // Moved into a map of the exact size: growing one copies its members, values and all.
    const auto begin = members_.begin() + qsizetype(first);
    Json::object_t object;
    object.reserve(size_t(members_.end() - begin));
    for (auto it = begin; it != members_.end(); ++it)
      object.emplace_back(std::move(it->first), std::move(it->second));
    members_.erase(begin, members_.end());
    out = Json(std::move(object));
    return true;
  }

  bool array(Json& out, int depth) {
    if (depth > kMaxJsonDepth) return false;
    ++p_;
    Json::array_t items;
    skipSpace();
    if (!take(']')) {
      for (;;) {
        if (!read(items.emplace_back(), depth)) return false;
        skipSpace();
        if (take(']')) break;
        if (!take(',')) return false;
      }
    }
    out = Json(std::move(items));
    return true;
  }

  void skipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  bool take(char c) {
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  template <class T>
  bool word(std::string_view w, Json& out, T value) {
    if (end_ - p_ < qsizetype(w.size()) || std::string_view(p_, w.size()) != w) return false;
    p_ += w.size();
    out = Json(value);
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

  bool number(Json& out) {
    const char* const start = p_;
    const bool negative = take('-');
    if (take('0')) {
      // No leading zeros.
    } else if (!digits()) {
      return false;
    }
    bool whole = true;
    if (take('.')) {
      if (!digits()) return false;
      whole = false;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (!take('+')) take('-');
      if (!digits()) return false;
      whole = false;
    }
    if (whole) {
      constexpr quint64 kMax = std::numeric_limits<quint64>::max();
      quint64 n = 0;
      bool fits = true;
      for (const char* d = start + (negative ? 1 : 0); d != p_ && fits; ++d) {
        const unsigned v = unsigned(*d - '0');
        fits = n <= (kMax - v) / 10;
        n = n * 10 + v;
      }
      constexpr quint64 kMostNegative = quint64(1) << 63;
      if (fits && !negative) {
        out = Json(Json::number_unsigned_t(n));
        return true;
      }
      if (fits && n <= kMostNegative) {
        out = Json(n == kMostNegative ? std::numeric_limits<Json::number_integer_t>::min()
                                      : -Json::number_integer_t(n));
        return true;
      }
    }
    // As the library reads them: the C library's conversion in the current locale.
    std::string token(start, p_);
    if (const lconv* locale = std::localeconv();
        locale && locale->decimal_point && *locale->decimal_point != '.')
      std::replace(token.begin(), token.end(), '.', *locale->decimal_point);
    const double value = std::strtod(token.c_str(), nullptr);
    if (!std::isfinite(value)) return false;
    out = Json(value);
    return true;
  }

  // Four hex digits after "\\u", as a number; -1 when they are not there.
  int codeUnit() {
    if (end_ - p_ < 4) return -1;
    int unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = *p_++;
      if (!hexDigit(h)) return -1;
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

  static void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }

  // A string from its opening quote; its text, escapes resolved, is appended to `out`. Text
  // between escapes is copied in one piece.
  bool string(std::string& out) {
    ++p_;
    const char* run = p_;
    while (p_ != end_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        out.append(run, p_);
        ++p_;
        return true;
      }
      if (c < 0x20) return false;
      ++p_;
      if (c >= 0x80) {
        if (!multiByte(c)) return false;
        continue;
      }
      if (c != '\\') continue;
      out.append(run, p_ - 1);
      if (p_ == end_) return false;
      switch (*p_++) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          const int unit = codeUnit();
          if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
          char32_t character = char32_t(unit);
          // A high surrogate stands only before a low one.
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (!take('\\') || !take('u')) return false;
            const int second = codeUnit();
            if (second < 0xDC00 || second > 0xDFFF) return false;
            character = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(second) - 0xDC00);
          }
          appendUtf8(out, character);
          break;
        }
        default:
          return false;
      }
      run = p_;
    }
    return false;
  }
};

}  // namespace

std::optional<Json> parseJsonOrNull(QByteArrayView utf8) { return Reader(utf8).document(); }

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

namespace {

// Whether the text is an instant in the form the service writes, 2026-03-05T09:07:00.000Z. Live
// events and every page of records carry several, read without the pattern below.
bool inServiceForm(QStringView text) {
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
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc());
  }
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
