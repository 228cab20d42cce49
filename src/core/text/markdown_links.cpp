#include "core/text/markdown_links.h"

#include <vector>

#include "core/text/humanizer_internal.h"
#include "core/text/readable_text.h"

using humanizer::isBlank;
using humanizer::jsRegex;

const QRegularExpression& markdownLink() {
  static const QRegularExpression re = jsRegex(uR"re(\[([^\]]+)\]\((\S+?)\))re");
  return re;
}

// The same replacement as markdownLink() applied from left to right, as one pass over the text:
// the pattern itself retries at every "[" and rescans the rest of the text each time, which
// texts full of brackets turn into quadratic time.
QString withPlainLinks(const QString& text) {
  const qsizetype n = text.size();
  if (!text.contains(u"](")) return text;
  // Next "]", ")" and blank at or after each index (n when there is none).
  std::vector<qsizetype> nextBracket(n + 1, n), nextParen(n + 1, n), nextBlank(n + 1, n);
  for (qsizetype i = n - 1; i >= 0; --i) {
    nextBracket[i] = text[i] == u']' ? i : nextBracket[i + 1];
    nextParen[i] = text[i] == u')' ? i : nextParen[i + 1];
    nextBlank[i] = isBlank(text[i]) ? i : nextBlank[i + 1];
  }

  QString out;
  qsizetype copied = 0;
  qsizetype p = text.indexOf(u'[');
  while (p >= 0 && p < n) {
    const qsizetype close = nextBracket[p + 1];
    if (close >= n) break;  // no "]" left: no later "[" can start a link either
    const qsizetype target = close + 2;
    bool linked = false;
    if (close > p + 1 && target < n && text[close + 1] == u'(') {
      // The target is one or more non-blank characters up to the first ")" after its first.
      const qsizetype end = nextParen[target + 1];
      if (end < n && nextBlank[target] >= end) {
        out += QStringView(text).mid(copied, p - copied);
        out += QStringView(text).mid(p + 1, close - p - 1);
        copied = end + 1;
        p = text.indexOf(u'[', end + 1);
        linked = true;
      }
    }
    // Every "[" before `close` ends its text at the same "]" and fails the same way.
    if (!linked) p = text.indexOf(u'[', close + 1);
  }
  if (copied == 0) return text;
  out += QStringView(text).mid(copied);
  return out;
}

QString plainMarkdown(const QString& text) {
  static const QRegularExpression listMarker = jsRegex(uR"re(^\s*(?:[-*+]|\d+[.)])\s+)re");
  static const QRegularExpression headingMarker = jsRegex(uR"re(^\s*#{1,6}\s+)re");
  static const QRegularExpression bold = jsRegex(uR"re((\*\*|__)(.+?)\1)re");
  static const QRegularExpression inlineCode = jsRegex(uR"re(`([^`]+)`)re");
  static const QRegularExpression escaped = jsRegex(uR"re(\\([*_\[\]\\`]))re");

  QStringList lines = withPlainLinks(text).split(u'\n');
  for (QString& line : lines) {
    line.replace(listMarker, QString());
    line.replace(headingMarker, QString());
  }
  QString s = lines.join(u'\n');
  s.replace(bold, QStringLiteral("\\2"));
  s.replace(inlineCode, QStringLiteral("\\1"));
  s.replace(escaped, QStringLiteral("\\1"));
  return s;
}
