#include "features/browser/domain/browser_approval.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <array>

#include "core/text/text_patterns.h"
#include "records/step_narration.h"

using humanizer::isBlank;
using humanizer::jsRegex;
using humanizer::trimmed;
using humanizer::trimmedRight;

// The service's titles are matched with its patterns. Where a pattern has a lazy part that
// must be followed by a fixed ending (a closing quote and the end of the title), the regular
// expression engine would retry that part from every opening and every quote, which costs time
// quadratic in the title's length; those patterns are matched in pieces below, choosing the
// same match the whole pattern would.

namespace {

constexpr auto kNothingHappens = "Nothing happens until you say yes.";
constexpr auto kNothingSent = "Nothing is sent until you say yes.";
constexpr QStringView kInItsBrowser = u"in its browser";

// Button labels that already say what they do, so they make a question on their own.
constexpr std::array<const char*, 30> kLeadingVerbs{
    "add",      "apply",   "book",      "buy",      "cancel",   "checkout", "complete", "confirm",
    "continue", "delete",  "donate",    "make",     "order",    "pay",      "place",    "post",
    "proceed",  "publish", "purchase",  "register", "remove",   "rent",     "reserve",  "send",
    "share",    "sign",    "subscribe", "submit",   "transfer", "upgrade"};

constexpr QChar kOpen = u'\u201C';
constexpr QChar kClose = u'\u201D';

// Where `.` stops in the service's patterns.
bool isLineEnd(QChar c) { return c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029'; }

bool isClosingQuote(QChar c) { return c == u'\u201D' || c == u'"'; }

bool endsWithAt(QStringView text, qsizetype end, QStringView tail) {
  return end >= tail.size() &&
         text.sliced(end - tail.size(), tail.size()).compare(tail, Qt::CaseInsensitive) == 0;
}

// The start of the run of blanks that ends at `end`.
qsizetype blanksBefore(QStringView text, qsizetype end) {
  while (end > 0 && isBlank(text[end - 1])) --end;
  return end;
}

// The position of the first line end at or after `from`, or the text's length.
qsizetype lineEndFrom(QStringView text, qsizetype from) {
  while (from < text.size() && !isLineEnd(text[from])) ++from;
  return from;
}

// The position after the last line end before `end`, or 0.
qsizetype lineStartBefore(QStringView text, qsizetype end) {
  while (end > 0 && !isLineEnd(text[end - 1])) --end;
  return end;
}

QString asQuestion(const QString& text) {
  if (text.endsWith(u'?') || text.endsWith(u'.') || text.endsWith(u'!') || text.endsWith(u'\u2026'))
    return text;
  return text + u'?';
}

QString sentenceCase(const QString& text) {
  if (text.isEmpty() || text.toUpper() != text || text.toLower() == text) return text;
  const QString lower = text.toLower();
  return lower.left(1).toUpper() + lower.mid(1);
}

QString firstWord(const QString& text) {
  qsizetype end = 0;
  while (end < text.size() && !isBlank(text[end])) ++end;
  return text.left(end);
}

bool isLeadingVerb(const QString& word) {
  const QString lower = word.toLower();
  return std::any_of(kLeadingVerbs.begin(), kLeadingVerbs.end(),
                     [&](const char* verb) { return lower == QLatin1String(verb); });
}

BrowserApproval press(const QString& label, const std::optional<QString>& host,
                      std::optional<QString> siteLabel = std::nullopt, bool submit = false,
                      std::optional<QString> task = std::nullopt) {
  const QString l = sentenceCase(trimmed(label));
  if (!siteLabel && host) siteLabel = siteName(*host);
  const QString on = siteLabel ? QStringLiteral(" on ") + *siteLabel : QString();
  QString question;
  if (isLeadingVerb(firstWord(l)))
    question = l + on + u'?';
  else if (submit)
    question = QStringLiteral("Submit ") + kOpen + l + kClose + on + u'?';
  else
    question = QStringLiteral("Press ") + kOpen + l + kClose + on + u'?';
  return {question,
          QStringLiteral("Brivo is ready to press ") + kOpen + l + kClose + on +
              QStringLiteral(". ") + QString::fromLatin1(kNothingSent),
          host, std::move(task)};
}

BrowserApproval form(const std::optional<QString>& host) {
  return {QStringLiteral("Submit the form") +
              (host ? QStringLiteral(" on ") + siteName(*host) : QString()) + u'?',
          QString::fromLatin1(kNothingSent), host, std::nullopt};
}

BrowserApproval signInOn(const QString& siteLabel, const QString& label,
                         const std::optional<QString>& host) {
  return {
      QStringLiteral("Sign in on ") + siteLabel + u'?',
      QStringLiteral("Brivo will press ") + kOpen + label + kClose + QStringLiteral(" to sign in."),
      host, std::nullopt};
}

// Texts the service writes for the machine, read without regard to case.
QRegularExpression pattern(QStringView text) {
  return jsRegex(text, QRegularExpression::CaseInsensitiveOption);
}

// The first capture of `The browser task\s*[“"](.+?)[”"]\s*is ready` (case as written).
std::optional<QString> taskNameIn(const std::optional<QString>& detail) {
  static const QRegularExpression opening = jsRegex(u"The browser task\\s*+[\u201C\"]");
  static const QRegularExpression closing = jsRegex(u"[\u201D\"]\\s*+is ready");
  if (!detail) return std::nullopt;
  const QString& text = *detail;
  qsizetype from = 0;
  qsizetype close = -1;    // the first closing at or after the last label's second character
  qsizetype lineEnd = -1;  // the end of the line the last label starts on
  // Each match checks the whole text for valid UTF-16 unless told otherwise; once one match has
  // passed that check, the rest need not repeat it.
  auto checked = QRegularExpression::NoMatchOption;
  for (;;) {
    const QRegularExpressionMatch open =
        opening.match(text, from, QRegularExpression::NormalMatch, checked);
    if (!open.hasMatch()) return std::nullopt;
    checked = QRegularExpression::DontCheckSubjectStringMatchOption;
    const qsizetype label = open.capturedEnd();
    if (close < label + 1) {
      const QRegularExpressionMatch found =
          closing.match(text, label + 1, QRegularExpression::NormalMatch, checked);
      if (!found.hasMatch()) return std::nullopt;
      close = found.capturedStart();
    }
    if (lineEnd < label) lineEnd = lineEndFrom(text, label);
    if (close < lineEnd) return text.mid(label, close - label);
    from = label;
  }
}

// `^(Press|Submit)\s+[“"](.+?)[”"](\s+to sign in)?\s+on\s+(.+?)[.?]?$`.
struct PressOn {
  QString verb;
  QString label;
  bool signIn = false;
  QString place;
};

std::optional<PressOn> pressOnIn(const QString& title) {
  static const QRegularExpression opening = pattern(u"^(Press|Submit)\\s++[\u201C\"]");
  static const QRegularExpression beforePlace = pattern(u"(\\s++to sign in)?\\s++on\\s++");
  const QRegularExpressionMatch open = opening.match(title);
  if (!open.hasMatch()) return std::nullopt;
  const qsizetype label = open.capturedEnd();
  const qsizetype lineEnd = lineEndFrom(title, label);
  // The place runs to the end of the title, so it starts after the last line end.
  const qsizetype lastLineStart = lineStartBefore(title, title.size());
  for (qsizetype quote = label + 1; quote < lineEnd; ++quote) {
    if (!isClosingQuote(title[quote])) continue;
    // The opening's match has checked the title for valid UTF-16 already.
    const QRegularExpressionMatch middle =
        beforePlace.match(title, quote + 1, QRegularExpression::NormalMatch,
                          QRegularExpression::AnchorAtOffsetMatchOption |
                              QRegularExpression::DontCheckSubjectStringMatchOption);
    if (!middle.hasMatch()) continue;
    const qsizetype place = middle.capturedEnd();
    if (place >= title.size() || place < lastLineStart) continue;
    qsizetype placeEnd = title.size();
    // The place is the shortest that leaves an optional "." or "?" to the end.
    if (placeEnd - place >= 2 && (title[placeEnd - 1] == u'.' || title[placeEnd - 1] == u'?'))
      --placeEnd;
    return PressOn{open.captured(1), title.mid(label, quote - label), middle.capturedLength(1) > 0,
                   title.mid(place, placeEnd - place)};
  }
  return std::nullopt;
}

// `(?:press Enter to submit)\s*(?:\(\s*[“"](.+?)[”"]\s*\)|the form|the focused field)\s+in its
// browser$` anywhere in the title: none without a match; with one, the quoted label or none.
std::optional<std::optional<QString>> enterSubmitIn(const QString& title) {
  static const QRegularExpression labelOpening =
      pattern(u"press Enter to submit\\s*+\\(\\s*+[\u201C\"]");
  static constexpr QStringView kEnter = u"press Enter to submit";
  const qsizetype tail = title.size() - kInItsBrowser.size();
  if (!endsWithAt(title, title.size(), kInItsBrowser)) return std::nullopt;
  const qsizetype end = blanksBefore(title, tail);
  if (end == tail) return std::nullopt;
  for (const QStringView field : {QStringView(u"the form"), QStringView(u"the focused field")})
    if (endsWithAt(title, end, field) &&
        endsWithAt(title, blanksBefore(title, end - field.size()), kEnter))
      return std::optional<QString>();
  if (end == 0 || title[end - 1] != u')') return std::nullopt;
  const qsizetype afterLabel = blanksBefore(title, end - 1);
  if (afterLabel == 0 || !isClosingQuote(title[afterLabel - 1])) return std::nullopt;
  const qsizetype quote = afterLabel - 1;
  const qsizetype lineStart = lineStartBefore(title, quote);
  // The leftmost opening whose label reaches the closing quote without crossing a line end.
  QRegularExpressionMatchIterator openings = labelOpening.globalMatch(title);
  while (openings.hasNext()) {
    const qsizetype label = openings.next().capturedEnd();
    if (label >= quote) break;
    if (label >= lineStart) return std::optional<QString>(title.mid(label, quote - label));
  }
  return std::nullopt;
}

// `^Open\s+(.+?)\s+in its browser$`: the name, or none.
std::optional<QString> openedIn(const QString& title) {
  static const QRegularExpression opening = pattern(u"^Open\\s++");
  const QRegularExpressionMatch open = opening.match(title);
  if (!open.hasMatch() || !endsWithAt(title, title.size(), kInItsBrowser)) return std::nullopt;
  const qsizetype tail = title.size() - kInItsBrowser.size();
  const qsizetype end = blanksBefore(title, tail);
  const qsizetype start = open.capturedEnd();
  if (end == tail || end <= start) return std::nullopt;
  const QString name = title.mid(start, end - start);
  if (std::any_of(name.begin(), name.end(), isLineEnd)) return std::nullopt;
  return name;
}

}  // namespace

std::optional<BrowserApproval> browserApproval(const std::optional<CardAction>& action,
                                               const std::optional<QString>& pageUrl,
                                               const std::optional<QString>& detail,
                                               const std::optional<QString>& taskId,
                                               const QString& rawTitle) {
  const QString title = trimmed(rawTitle);
  const std::optional<QString> pageHost = pageUrl ? hostOf(*pageUrl) : std::nullopt;
  const std::optional<QString> task = taskNameIn(detail);

  if (action) {
    std::optional<QString> site;
    if (!action->host.isEmpty()) site = action->host;
    if (!site) site = hostOf(action->url);
    if (!site) site = pageHost;
    QStringList lines;
    for (const QString& line : detail.value_or(QString()).split(u'\n')) {
      const QString t = trimmed(line);
      if (!t.isEmpty() && !t.startsWith(QLatin1String("Your rule:"))) lines << t;
    }
    const QString said = lines.join(u' ');
    return BrowserApproval{asQuestion(title),
                           said.isEmpty() ? QString::fromLatin1(kNothingHappens) : said, site,
                           task};
  }

  static const QRegularExpression approve = pattern(
      u"^Approve:\\s*+(press|submit)\\s*+[\u201C\"](.+?)[\u201D\"]\\s*+on\\s++(\\S++)\\s*+$");
  if (const auto m = approve.match(title); m.hasMatch()) {
    const std::optional<QString> host = hostOf(m.captured(3));
    return press(m.captured(2), host ? host : pageHost, std::nullopt,
                 m.captured(1).toLower() == QLatin1String("submit"), task);
  }

  if (const std::optional<PressOn> m = pressOnIn(title)) {
    const std::optional<QString> placeHost = hostOf(m->place);
    const std::optional<QString> host = placeHost ? placeHost : pageHost;
    const QString siteLabel = placeHost ? siteName(m->place) : m->place;
    if (!m->signIn)
      return press(m->label, host, siteLabel, m->verb.toLower() == QLatin1String("submit"));
    return signInOn(siteLabel, m->label, host);
  }

  if (taskId && !taskId->isEmpty()) {
    const QString said = detail ? trimmed(*detail) : QString();
    return BrowserApproval{asQuestion(title),
                           said.isEmpty() ? QString::fromLatin1(kNothingHappens) : said, pageHost,
                           std::nullopt};
  }

  // The title is trimmed, so "ends with" needs no pattern.
  const bool inBrowser = endsWithAt(title, title.size(), kInItsBrowser);
  if (!inBrowser && !title.startsWith(QLatin1String("sign in to "), Qt::CaseInsensitive) &&
      !title.startsWith(QLatin1String("do a web task in its browser"), Qt::CaseInsensitive))
    return std::nullopt;

  static const QRegularExpression click =
      pattern(u"^Click\\s*+[\"\u201C](.+?)[\"\u201D](\\s++to sign in)?\\s++in its browser$");
  if (const auto m = click.match(title); m.hasMatch()) {
    if (m.capturedLength(2) == 0) return press(m.captured(1), pageHost);
    return signInOn(pageHost ? siteName(*pageHost) : QStringLiteral("the site"), m.captured(1),
                    pageHost);
  }

  if (const auto submitted = enterSubmitIn(title)) {
    if (*submitted) return press(**submitted, pageHost, std::nullopt, true);
    return form(pageHost);
  }

  if (const std::optional<QString> name = openedIn(title)) {
    const std::optional<QString> host = hostOf(*name);
    return BrowserApproval{QStringLiteral("Open ") + (host ? siteName(*host) : *name) + u'?',
                           QStringLiteral("Brivo will open it in its browser."), host,
                           std::nullopt};
  }

  static const QRegularExpression saved =
      pattern(u"^Sign in to\\s++(\\S++)\\s++with the user's saved password$");
  if (const auto m = saved.match(title); m.hasMatch()) {
    const QString s = hostOf(m.captured(1)).value_or(m.captured(1));
    return BrowserApproval{
        QStringLiteral("Sign in to ") + siteName(s) + QStringLiteral(" with your saved password?"),
        QStringLiteral("Brivo types it in for you; it never sees the password."), s, std::nullopt};
  }

  static const QRegularExpression webTask = pattern(u"^Do a web task in its browser:\\s*+(.+)$");
  if (const auto m = webTask.match(title);
      m.hasMatch() || title.startsWith(QLatin1String("do a web task"), Qt::CaseInsensitive)) {
    std::optional<QString> goal;
    if (m.hasMatch()) goal = trimmed(m.captured(1));
    return BrowserApproval{
        QStringLiteral("Go ahead and browse for this?"),
        QStringLiteral("Brivo will use its browser and ask you before it books or pays."),
        std::nullopt, goal};
  }

  static const QRegularExpression key = pattern(u"^Press\\s++(\\w++)\\s++in its browser$");
  if (const auto m = key.match(title); m.hasMatch())
    return BrowserApproval{QStringLiteral("Press ") + m.captured(1) + QStringLiteral(" on ") +
                               (pageHost ? siteName(*pageHost) : QStringLiteral("the page")) + u'?',
                           QStringLiteral("Brivo is waiting for your go-ahead."), pageHost,
                           std::nullopt};

  const QString asked = inBrowser ? trimmedRight(title.chopped(kInItsBrowser.size())) : title;
  return BrowserApproval{
      asked + (pageHost ? QStringLiteral(" on ") + siteName(*pageHost) : QString()) + u'?',
      QString::fromLatin1(kNothingHappens), pageHost, std::nullopt};
}
