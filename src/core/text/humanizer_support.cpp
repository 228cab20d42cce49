/*
 * Holds what the rest of the humaniser leans on: the scanning budget, the blank-trimming helpers
 * and the shared patterns. Patterns go through jsRegex, which rewrites \s to the characters
 * isBlank accepts, so a regex and a trim agree on what a blank is. kBlankMembers and isBlank list
 * that set separately and have to change together.
 */
#include <QtGlobal>

#include "core/text/humanizer_internal.h"
#include "core/text/readable_text.h"
#include "core/utils/clock.h"

namespace humanizer {

namespace {

// Generous enough that any real text (a tool result of some megabytes included) is scanned in
// full, small enough that hostile input stays linear.
constexpr qint64 kBudgetPerChar = 64;
constexpr qint64 kBudgetFloor = 1 << 20;

// The members of the blank class, for use inside a character class.
constexpr QStringView kBlankMembers =
    u"\\t\\n\\x{0B}\\f\\r \\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
    u"\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}";

}  // namespace

// The budget is a floor plus a share per character: an input of 1000 characters gets 1,048,576 +
// 64,000 = 1,112,576.
Context::Context(const Clock* clock, qsizetype inputLength)
    : clock_(clock), budget_(kBudgetFloor + kBudgetPerChar * qint64(inputLength)) {}

QTimeZone Context::zone() const {
  return clock_ ? clock_->timeZone() : QTimeZone::systemTimeZone();
}

// A refused charge is not deducted but latches exhausted_, so smaller charges fail from then on
// too: with 10 left, spend(11) fails and so does a later spend(1).
bool Context::spend(qsizetype n) {
  if (exhausted_ || n > budget_) {
    exhausted_ = true;
    return false;
  }
  budget_ -= n;
  return true;
}

bool isBlank(QChar c) {
  const char16_t u = c.unicode();
  if (u <= 0x20) return u == 0x20 || (u >= 0x09 && u <= 0x0D);
  switch (u) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      return u >= 0x2000 && u <= 0x200A;
  }
}

QString trimmed(const QString& text) {
  qsizetype b = 0, e = text.size();
  while (b < e && isBlank(text[b])) ++b;
  while (e > b && isBlank(text[e - 1])) --e;
  return b == 0 && e == text.size() ? text : text.mid(b, e - b);
}

QString trimmedLeft(const QString& text) {
  qsizetype b = 0;
  while (b < text.size() && isBlank(text[b])) ++b;
  return b == 0 ? text : text.mid(b);
}

QString trimmedRight(const QString& text) {
  qsizetype e = text.size();
  while (e > 0 && isBlank(text[e - 1])) --e;
  return e == text.size() ? text : text.left(e);
}

bool isBlankText(QStringView text) {
  for (QChar c : text)
    if (!isBlank(c)) return false;
  return true;
}

// Turns each run of blanks into one space but does not trim: " a\t\nb " becomes " a b ".
QString collapseBlanks(const QString& text) {
  // Most texts hold single spaces between words only: they come back as they are.
  bool previousBlank = false;
  bool plain = true;
  for (QChar c : text) {
    const bool blank = isBlank(c);
    if (blank && (previousBlank || c != u' ')) {
      plain = false;
      break;
    }
    previousBlank = blank;
  }
  if (plain) return text;
  QString out;
  out.reserve(text.size());
  bool inRun = false;
  for (QChar c : text) {
    if (isBlank(c)) {
      if (!inRun) out += u' ';
      inRun = true;
    } else {
      out += c;
      inRun = false;
    }
  }
  return out;
}

QRegularExpression jsRegex(QStringView pattern, QRegularExpression::PatternOptions options) {
  QString out;
  out.reserve(pattern.size() * 2);
  bool inClass = false;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    // An escape is consumed as a pair, so an escaped bracket does not open or close a class and an
    // escaped dot or dollar stays literal.
    if (c == u'\\' && i + 1 < pattern.size()) {
      const QChar d = pattern[++i];
      if (d == u's') {
        if (inClass)
          out += kBlankMembers;
        else
          out += u'[' + kBlankMembers.toString() + u']';
      } else if (d == u'S' && !inClass) {
        out += QStringView(u"[^");
        out += kBlankMembers;
        out += u']';
      } else {
        out += c;
        out += d;
      }
      continue;
    }
    if (inClass) {
      if (c == u']') inClass = false;
      out += c;
    } else if (c == u'[') {
      inClass = true;
      out += c;
    } else if (c == u'.') {
      out += u"[^\\n\\r\\x{2028}\\x{2029}]";
    } else if (c == u'$') {
      // PCRE's own $ also matches before a final newline; \z matches at the very end only.
      out += u"\\z";
    } else {
      out += c;
    }
  }
  QRegularExpression re(out, options);
  // A pattern that fails to compile is only logged; the returned regex then matches nothing.
  if (!re.isValid()) qWarning("humaniser pattern does not compile: %s", qPrintable(out));
  re.optimize();
  return re;
}

const QRegularExpression& garbagePattern() {
  static const QRegularExpression re = jsRegex(uR"re(^[\s{}\[\],:"]+$)re");
  return re;
}

const QRegularExpression& quotedKeyPattern() {
  static const QRegularExpression re = jsRegex(uR"re("[\w\- ]{1,48}"\s*:)re");
  return re;
}

// Group 1 is the key, group 2 whatever follows a colon, group 3 a value that follows blanks
// without a colon. `"size": 12,` gives group 2 `12,` while `"size" 12,` gives group 3 `12,`; the
// trailing comma stays in the capture.
const QRegularExpression& keyedFragmentPattern() {
  // Possessive blanks and string bodies keep long lines linear; they match the same lines.
  static const QRegularExpression re = jsRegex(
      uR"re(^"([^"\\]{1,48})"(?:\s*+:\s*+(.*?)|\s++((?:"(?:[^"\\]++|\\.)*+"|\[|\{|-?\d[\d.]*|true|false|null)\s*,?))$)re");
  return re;
}

}  // namespace humanizer
