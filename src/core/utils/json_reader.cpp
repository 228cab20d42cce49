#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/utils/json.h"
#include "core/utils/json_limits.h"

namespace {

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
  // Lists and objects nested deeper than `buildDepth` are checked as they are read but built as
  // null, and nothing in them counts against kMaxJsonValues or kMaxJsonMembers.
  explicit Reader(QByteArrayView text, int buildDepth = std::numeric_limits<int>::max())
      : p_(text.data()), end_(p_ + text.size()), buildDepth_(buildDepth) {}

  JsonReading document() {
    if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
    Json value;
    if (!read(value, 0)) return {std::nullopt, refusal_};
    skipSpace();
    if (p_ != end_) return {std::nullopt, JsonRefusal::malformed};
    return {std::move(value), JsonRefusal::malformed};
  }

 private:
  const char* p_;
  const char* end_;
  const int buildDepth_;
  int values_ = 0;
  // Why the text was refused; malformed unless a limit was reached.
  JsonRefusal refusal_ = JsonRefusal::malformed;
  // Holds what a value that is checked but not built reads.
  std::string scratch_;

  bool refuse(JsonRefusal why) {
    refusal_ = why;
    return false;
  }
  // The members read so far of every object we are in, the innermost last; an object moves its
  // own out when it closes.
  std::vector<std::pair<std::string, Json>> members_;

  // One value, inside `depth` lists and objects.
  bool read(Json& out, int depth) {
    skipSpace();
    if (p_ == end_) return false;
    if (depth >= buildDepth_ && (*p_ == '{' || *p_ == '[')) {
      out = nullptr;
      return skip(depth);
    }
    if (++values_ > kMaxJsonValues) return refuse(JsonRefusal::tooManyValues);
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
    if (depth > kMaxJsonDepth) return refuse(JsonRefusal::tooDeep);
    ++p_;
    skipSpace();
    if (take('}')) {
      out = Json::object();
      return true;
    }
    const size_t first = members_.size();
    for (int count = 1;; ++count) {
      skipSpace();
      if (count > kMaxJsonMembers) return refuse(JsonRefusal::tooManyMembers);
      if (p_ == end_ || *p_ != '"') return false;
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
    if (depth > kMaxJsonDepth) return refuse(JsonRefusal::tooDeep);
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

  // Checks one value at `depth` whose first character is at p_ without building it.
  bool skip(int depth) {
    skipSpace();
    if (p_ == end_) return false;
    const char open = *p_;
    if (open == '"') {
      scratch_.clear();
      return string(scratch_);
    }
    if (open != '{' && open != '[') {
      Json scalar;
      if (open == 't') return word("true", scalar, true);
      if (open == 'f') return word("false", scalar, false);
      if (open == 'n') return word("null", scalar, nullptr);
      return number(scalar);
    }
    if (depth + 1 > kMaxJsonDepth) return refuse(JsonRefusal::tooDeep);
    const char close = open == '{' ? '}' : ']';
    ++p_;
    skipSpace();
    if (take(close)) return true;
    for (;;) {
      skipSpace();
      if (open == '{') {
        if (p_ == end_ || *p_ != '"') return false;
        scratch_.clear();
        if (!string(scratch_)) return false;
        skipSpace();
        if (!take(':')) return false;
      }
      if (!skip(depth + 1)) return false;
      skipSpace();
      if (take(close)) return true;
      if (!take(',')) return false;
    }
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

JsonReading readJsonText(QByteArrayView utf8) { return Reader(utf8).document(); }

JsonReading readJsonOutline(QByteArrayView utf8, int depth) {
  return Reader(utf8, std::max(depth, 0)).document();
}

std::optional<Json> parseJsonOrNull(QByteArrayView utf8) {
  return std::move(readJsonText(utf8).value);
}
