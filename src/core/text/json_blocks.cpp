// Finding JSON in service text and decoding it, also when it is cut off.

#include <QRegularExpression>

#include "core/text/humanizer_internal.h"
#include "core/text/readable_text.h"
#include "core/utils/json.h"

namespace humanizer {

namespace {

bool isOpener(QChar c) { return c == u'{' || c == u'['; }
bool isCloser(QChar c) { return c == u'}' || c == u']'; }

// Besides punctuation and digits, t, f and n admit true, false and null; blockEnd ends a block at
// a line that starts otherwise.
bool startsJsonLine(QChar c) {
  return QStringView(u"\"{}[]-,tfn").contains(c) || (c >= u'0' && c <= u'9');
}

// Inside a JSON string: the state of a scan that tracks strings the way a decoder does.
struct StringScan {
  bool inString = false;
  // Holds for one character only: in `"a\\"` the second backslash clears it, so the last quote
  // closes the string.
  bool escaped = false;

  // Feeds one character; true when it is outside any string (a structural character).
  bool outside(QChar c) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == u'\\')
        escaped = true;
      else if (c == u'"')
        inString = false;
      return false;
    }
    if (c == u'"') {
      inString = true;
      return false;
    }
    return true;
  }
};

bool isMapOrList(const std::optional<Json>& v) { return v && v->is_structured(); }

}  // namespace

// Skips spaces and tabs only, so a newline counts as a find.
std::optional<QChar> nextNonSpace(QStringView text, qsizetype from) {
  for (qsizetype i = std::max<qsizetype>(from, 0); i < text.size(); ++i)
    if (text[i] != u' ' && text[i] != u'\t') return text[i];
  return std::nullopt;
}

// A bracket alone on its line counts, since its content may follow below. `[1, 2]` and `[x]` do
// not count, which leaves bracketed numbers and words in prose alone.
bool opensJson(const QString& line) {
  const QString s = trimmedLeft(line);
  if (s.isEmpty()) return false;
  const auto n = nextNonSpace(s, 1);
  if (s[0] == u'{') return !n || *n == u'"' || *n == u'}';
  if (s[0] == u'[') return !n || *n == u'"' || *n == u'{' || *n == u'[';
  return false;
}

BlockEnd blockEnd(const QStringList& lines, qsizetype start, Context& ctx) {
  qsizetype depth = 0;
  for (qsizetype i = start;; ++i) {
    if (i >= lines.size()) return {lines.size(), true};
    const QString& line = lines[i];
    if (!ctx.spend(line.size() + 1)) return {start + 1, false};
    if (i > start) {
      const QString t = trimmed(line);
      if (t.isEmpty() || !startsJsonLine(t[0])) return {i, true};
    }
    StringScan scan;
    for (qsizetype k = 0; k < line.size(); ++k) {
      const QChar c = line[k];
      if (!scan.outside(c)) continue;
      if (isOpener(c)) {
        ++depth;
      } else if (isCloser(c)) {
        if (--depth <= 0) {
          // Only a comma may follow the closing bracket; other text there means the bracket
          // belonged to a sentence.
          const QString rest = trimmed(line.mid(k + 1));
          if (rest.isEmpty() || rest == u",") return {i + 1, true};
          return {start + 1, false};
        }
      }
    }
    // A string cannot span lines, so a line that ends inside one is taken as the cut-off end of
    // the block.
    if (scan.inString) return {i + 1, true};
  }
}

std::vector<Segment> segments(const QString& text, Context& ctx) {
  std::vector<Segment> out;
  // One line that opens no JSON (most titles and sentences) is prose whole.
  if (!text.contains(u'\n') && !opensJson(text)) {
    out.emplace_back(Prose{text});
    return out;
  }
  const QStringList lines = text.split(u'\n');
  qsizetype a = 0;
  while (a < lines.size()) {
    if (opensJson(lines[a])) {
      const BlockEnd end = blockEnd(lines, a, ctx);
      if (end.isBlock) {
        const QStringList block = lines.mid(a, end.end - a);
        if (auto value = decodeLenient(block.join(u'\n'), ctx); isMapOrList(value)) {
          out.emplace_back(JsonBlock{std::move(*value)});
          a = end.end;
          continue;
        }
        // An undecodable block of up to three lines with no quoted key on its first falls through:
        // that line becomes prose and the next is tried as an opener.
        if (block.size() > 3 || quotedKeyPattern().match(lines[a]).hasMatch()) {
          out.emplace_back(Broken{block});
          a = end.end;
          continue;
        }
      }
    }
    out.emplace_back(Prose{lines[a]});
    ++a;
  }
  return out;
}

std::optional<Json> tryDecode(QStringView text, Context& ctx) {
  if (text.isEmpty() || !ctx.spend(text.size())) return std::nullopt;
  return parseJsonOrNull(text.toUtf8());
}

// Tries a strict parse, then mends text that was cut off by closing what is still open: `{"a": 1,
// "b": "he` decodes as `{"a": 1, "b": "he…"}`.
std::optional<Json> decodeLenient(const QString& text, Context& ctx) {
  if (auto value = tryDecode(trimmed(text), ctx)) return value;
  if (!ctx.spend(text.size())) return std::nullopt;

  QString buffer;
  buffer.reserve(text.size() + 8);
  StringScan scan;
  QString closers;  // innermost last
  for (QChar c : text) {
    if (scan.inString) {
      // A string never spans lines: the rest of the text was cut off with it.
      if (c == u'\n') break;
      buffer += c;
      scan.outside(c);
      continue;
    }
    if (c == u'"') {
      scan.outside(c);
    } else if (isOpener(c)) {
      closers += c == u'{' ? u'}' : u']';
    } else if (isCloser(c)) {
      // A closer that does not fit means this is not JSON we can mend by guessing.
      if (closers.isEmpty() || closers.back() != c) return std::nullopt;
      closers.chop(1);
    }
    buffer += c;
  }
  // Nothing is left open, so the text was not cut off and there is nothing to mend.
  if (closers.isEmpty() && !scan.inString) return std::nullopt;
  if (scan.inString) {
    // A trailing lone backslash would escape the quote added next and leave the string open.
    if (scan.escaped) buffer.chop(1);
    buffer = trimmedRight(buffer) + QStringLiteral("…\"");
  }

  // Inside an object, a string straight after `{` or `,` at the very end is a key without its
  // value. `{"a": 1, "b` loses `"b…"` and its comma and closes as `{"a": 1}`.
  static const QRegularExpression danglingTail = jsRegex(uR"re(([{,])\s*+"(?:[^"\\]++|\\.)*+"$)re");
  QString closing;
  // Innermost bracket first: for `{"a": [1` closers holds `}]` and closing becomes `]}`.
  for (qsizetype i = closers.size() - 1; i >= 0; --i) closing += closers[i];

  QString t = buffer;
  for (int attempt = 0; attempt < 4; ++attempt) {
    QString s = t;
    for (;;) {
      s = trimmedRight(s);
      if (!s.endsWith(u',')) break;
      s.chop(1);
    }
    if (s.endsWith(u':')) s += u" null";
    if (!closers.isEmpty() && closers.back() == u'}') {
      const auto m = danglingTail.match(s);
      if (m.hasMatch()) {
        s.truncate(m.capturedEnd(1));
        if (s.endsWith(u',')) s.chop(1);
      }
    }
    if (auto value = tryDecode(s + closing, ctx)) return value;
    const qsizetype comma = t.lastIndexOf(u',');
    if (comma <= 0) break;
    // Each retry gives up the text from the last comma on, so a damaged last member costs itself
    // and not the whole value.
    t.truncate(comma);
  }
  return std::nullopt;
}

// Never fails: text that does not parse becomes a string, without its outer quotes and with \n, \"
// and \t unescaped by hand.
Json decodeScalar(const QString& text, Context& ctx) {
  if (auto value = tryDecode(text, ctx)) return std::move(*value);
  QString s = text;
  if (s.startsWith(u'"')) {
    s.remove(0, 1);
    if (s.endsWith(u'"')) s.chop(1);
  }
  s.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
  s.replace(QStringLiteral("\\\""), QStringLiteral("\""));
  s.replace(QStringLiteral("\\t"), QStringLiteral(" "));
  return Json(toStd(s));
}

// Returns the index of the bracket that closes the one at start, or -1 when there is none or the
// budget runs out. Both bracket kinds share one depth, so a mismatched pair is left for the parser
// to reject.
qsizetype matchClose(QStringView text, qsizetype start, Context& ctx) {
  qsizetype depth = 0;
  StringScan scan;
  for (qsizetype i = start; i < text.size(); ++i) {
    // Charged per step so that a hopeless search stops where the budget ends.
    if (((i - start) & 1023) == 0 && !ctx.spend(std::min<qsizetype>(1024, text.size() - i)))
      return -1;
    const QChar c = text[i];
    if (!scan.outside(c)) continue;
    if (isOpener(c)) {
      ++depth;
    } else if (isCloser(c)) {
      if (depth == 1) return i;
      --depth;
    }
  }
  return -1;
}

QString replaceInlineJson(const QString& line, Context& ctx) {
  if (!line.contains(u'{') && !line.contains(u'[')) return line;
  // Where the last quoted key of the line begins: a cut-off JSON tail lies at or before it.
  std::optional<qsizetype> lastQuotedKey;
  // The regex runs over the line once, on the first call; -1 records that no key was found, which
  // is below any start position.
  auto quotedKeyFrom = [&](qsizetype from) {
    if (!lastQuotedKey) {
      lastQuotedKey = -1;
      auto it = quotedKeyPattern().globalMatch(line);
      while (it.hasNext()) *lastQuotedKey = it.next().capturedStart();
    }
    return *lastQuotedKey >= from;
  };

  QString out;
  out.reserve(line.size());
  qsizetype i = 0;
  while (i < line.size()) {
    const QChar c = line[i];
    bool qualifies = false;
    if (c == u'{' || c == u'[') {
      const auto n = nextNonSpace(line, i + 1);
      // `{` needs a quote or `}` next; `[` needs a quote, `{` or `]`. So `[1]` in a sentence stays
      // as written.
      qualifies = n && (*n == u'"' || (c == u'{' ? *n == u'}' : (*n == u'{' || *n == u']')));
    }
    if (!qualifies) {
      out += c;
      ++i;
      continue;
    }
    const qsizetype close = matchClose(line, i, ctx);
    if (close >= 0) {
      const QStringView bracketed = QStringView(line).mid(i, close - i + 1);
      if (close + 1 < line.size() && line[close + 1] == u'(') {  // a Markdown link's label
        out += bracketed;
        // Continues at the parenthesis, so brackets inside the label are not examined again.
        i = close + 1;
        continue;
      }
      if (auto value = tryDecode(bracketed, ctx); isMapOrList(value)) {
        out += inlineForm(*value, ctx);
        i = close + 1;
        continue;
      }
    }
    // Past the scanning budget a bracket is only a character: never drop text on a guess.
    if (ctx.exhausted()) {
      out += c;
      ++i;
      continue;
    }
    // A quoted key at or after this bracket marks the rest as JSON that cannot be read, and the
    // line ends here: `got {"a": "x` returns `got `. Without such a key the bracket is kept as
    // text.
    if (quotedKeyFrom(i)) return out;
    out += c;
    ++i;
  }
  return out;
}

}  // namespace humanizer
