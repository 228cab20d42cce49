// Links: feature_mail
// Options: -max_len=65536
//
// A received e-mail's body through the filter that makes the page opened in the browser, with
// and without remote images. Nothing may crash, and every tag in what comes out must be one the
// filter writes: text reaches the page only escaped, so a "<" that begins anything else means a
// piece of the sender's markup got through.

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "features/mail/domain/mail_page.h"

namespace {

const QStringList& writtenTags() {
  static const QStringList tags = {
      "a",        "abbr",       "address", "article", "aside",  "b",     "bdi",    "bdo",
      "big",      "blockquote", "br",      "caption", "center", "cite",  "code",   "col",
      "colgroup", "dd",         "del",     "details", "dfn",    "div",   "dl",     "dt",
      "em",       "figcaption", "figure",  "font",    "footer", "h1",    "h2",     "h3",
      "h4",       "h5",         "h6",      "header",  "hr",     "i",     "img",    "ins",
      "kbd",      "li",         "main",    "mark",    "nav",    "ol",    "p",      "pre",
      "q",        "s",          "samp",    "section", "small",  "span",  "strike", "strong",
      "style",    "sub",        "summary", "sup",     "table",  "tbody", "td",     "tfoot",
      "th",       "thead",      "time",    "tr",      "tt",     "u",     "ul",     "var",
      "wbr"};
  return tags;
}

void check(const QString& out) {
  qsizetype at = out.indexOf(QLatin1Char('<'));
  while (at >= 0) {
    qsizetype start = at + 1;
    if (start < out.size() && out.at(start) == QLatin1Char('/')) ++start;
    qsizetype end = start;
    while (end < out.size() && out.at(end).isLetterOrNumber()) ++end;
    if (!writtenTags().contains(out.mid(start, end - start))) std::abort();
    // Attributes are written as name="value", with every quote in a value escaped; no name is
    // an event handler.
    qsizetype i = end;
    while (i < out.size() && out.at(i) == QLatin1Char(' ')) {
      const qsizetype equals = out.indexOf(QLatin1Char('='), i);
      if (equals < 0 || equals + 1 >= out.size() || out.at(equals + 1) != QLatin1Char('"'))
        std::abort();
      if (out.mid(i + 1, equals - i - 1).startsWith(QLatin1String("on"), Qt::CaseInsensitive))
        std::abort();
      const qsizetype quote = out.indexOf(QLatin1Char('"'), equals + 2);
      if (quote < 0) std::abort();
      i = quote + 1;
    }
    if (i >= out.size() || out.at(i) != QLatin1Char('>')) std::abort();
    const qsizetype close = i;
    at = out.indexOf(QLatin1Char('<'), close);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString html = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  check(filterMailHtml(html, false));
  check(filterMailHtml(html, true));
  return 0;
}
