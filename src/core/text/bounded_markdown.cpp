#include "core/text/bounded_markdown.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <algorithm>

#include "core/text/markdown_links.h"

namespace {

// Stops lists (and what lies inside their items) indenting further than kMaxMarkdownIndent
// levels. The text keeps its order and each list its markers.
void capIndents(QTextDocument& document) {
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (QTextList* list = block.textList()) {
      QTextListFormat format = list->format();
      if (format.indent() > kMaxMarkdownIndent) {
        format.setIndent(kMaxMarkdownIndent);
        list->setFormat(format);
      }
    }
    QTextBlockFormat format = block.blockFormat();
    if (format.indent() > kMaxMarkdownIndent) {
      format.setIndent(kMaxMarkdownIndent);
      QTextCursor(block).setBlockFormat(format);
    }
  }
}

// How much one character adds to its paragraph: the marks that end a run of text. An autolink
// (a colon of "https:", the "@" of an address) costs the reader several insertions.
int markWeight(QChar c) {
  switch (c.unicode()) {
    case '*':
    case '_':
    case '`':
    case '~':
    case '[':
    case ']':
    case '<':
    case '>':
    case '!':
    case '&':
    case '\\':
    case '|':
      return 1;
    case ':':
    case '@':
      return 3;
    default:
      return 0;
  }
}

bool isListItem(QStringView trimmed) {
  if (trimmed.size() >= 2 && (trimmed[0] == u'-' || trimmed[0] == u'*' || trimmed[0] == u'+') &&
      trimmed[1].isSpace())
    return true;
  qsizetype digits = 0;
  while (digits < trimmed.size() && digits < 10 && trimmed[digits].isDigit()) ++digits;
  return digits > 0 && digits + 1 < trimmed.size() &&
         (trimmed[digits] == u'.' || trimmed[digits] == u')') && trimmed[digits + 1].isSpace();
}

bool isFence(QStringView trimmed) {
  return trimmed.startsWith(u"```") || trimmed.startsWith(u"~~~");
}

}  // namespace

QString cutToLength(const QString& text, qsizetype most) {
  if (text.size() <= most) return text;
  qsizetype end = most;
  if (end > 0 && text[end - 1].isHighSurrogate()) --end;
  return text.left(end);
}

QString textForLines(const QString& text, int lines) {
  const qsizetype most = lines > 0 ? qsizetype(lines) * kMaxLineLength : kMaxMessageLength;
  return cutToLength(text, std::min(most, kMaxMessageLength));
}

qint64 markdownCost(QStringView markdown) {
  qint64 cost = 0;
  qint64 paragraph = 0;
  qint64 items = 0;
  qint64 rows = 0;
  bool fenced = false;
  const auto endParagraph = [&] {
    cost += paragraph * paragraph;
    paragraph = 0;
  };
  for (qsizetype start = 0; start <= markdown.size();) {
    qsizetype end = markdown.indexOf(u'\n', start);
    if (end < 0) end = markdown.size();
    const QStringView line = markdown.mid(start, end - start);
    const QStringView trimmed = line.trimmed();
    start = end + 1;
    if (isFence(trimmed)) {
      fenced = !fenced;
      endParagraph();
      continue;
    }
    if (fenced) {
      ++cost;
      continue;
    }
    if (trimmed.isEmpty()) {
      endParagraph();
      continue;
    }
    // Each item of a list and each row of a table is a paragraph of its own; the list or table
    // itself grows with every one.
    if (isListItem(trimmed)) {
      endParagraph();
      ++items;
    } else if (trimmed.startsWith(u'|')) {
      endParagraph();
      ++rows;
    }
    paragraph += 1;
    for (QChar c : line) paragraph += markWeight(c);
  }
  endParagraph();
  return cost + items * items + rows * rows;
}

QTextOption::WrapMode wrapModeFor(QStringView text) {
  qsizetype word = 0;
  for (QChar c : text) {
    word = c.isSpace() ? 0 : word + 1;
    if (word > kLongestWord) return QTextOption::WrapAnywhere;
  }
  return QTextOption::WrapAtWordBoundaryOrAnywhere;
}

bool setBoundedMarkdown(QTextDocument& document, const QString& markdown,
                        QTextDocument::MarkdownFeatures features) {
  const bool read =
      markdown.size() <= kMaxMessageLength && markdownCost(markdown) <= kMarkdownBudget;
  const QString plain = read ? QString() : plainMarkdown(cutToLength(markdown, kMaxMessageLength));
  QTextOption option = document.defaultTextOption();
  option.setWrapMode(wrapModeFor(read ? markdown : plain));
  document.setDefaultTextOption(option);
  if (read) {
    document.setMarkdown(markdown, features);
    capIndents(document);
  } else
    document.setPlainText(plain);
  return read;
}
