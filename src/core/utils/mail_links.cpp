/*
 * Recognises links by host, path, query and fragment, and works out what should open them: a Gmail
 * link yields a message id and mailbox, from which the path of a mail screen is built, and other
 * links yield an app id, sometimes with a deep link into that app. Query strings are split and
 * decoded here by queryValue, which the Gmail and YouTube code share. A link that fits no known
 * form gives nullopt, or comes back unchanged where a URL is returned.
 */
#include "core/utils/mail_links.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

bool isHttps(const QUrl& url) { return url.scheme().toLower() == QLatin1String("https"); }
QString hostOf(const QUrl& url) { return url.host().toLower(); }

// Plus signs turn into spaces before percent-decoding, so an encoded plus survives: "a+b%2Bc"
// becomes "a b+c".
QString formDecode(QString raw) {
  raw.replace(QLatin1Char('+'), QLatin1Char(' '));
  return QUrl::fromPercentEncoding(raw.toUtf8());
}

// A literal plus is already "%2B" when spaces become plus signs, so formDecode restores both.
QString formEncode(const QString& text) {
  return QString::fromLatin1(QUrl::toPercentEncoding(text))
      .replace(QStringLiteral("%20"), QStringLiteral("+"));
}

QStringList pathSegments(const QUrl& url) {
  QStringList segments = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'));
  // A path that starts with a slash splits into an empty first piece, which is dropped;
  // "/shorts/abc" gives "shorts" and "abc", and an empty path gives no segments.
  if (!segments.isEmpty() && segments.first().isEmpty()) segments.removeFirst();
  return segments;
}

// The Slack, Notion, YouTube, WhatsApp and X hosts the recogniser knows.
constexpr auto kSlackClientHost = "app.slack.com";
constexpr auto kSlackHost = "slack.com";
constexpr auto kNotionHost = "notion.so";
constexpr auto kNotionSiteDomain = ".notion.site";
constexpr auto kYoutubeMusicHost = "music.youtube.com";
constexpr auto kYoutubeShortHost = "youtu.be";
constexpr auto kWhatsAppShortHost = "wa.me";

bool isYoutubeMainHost(const QString& host) {
  return host == QLatin1String("youtube.com") || host == QLatin1String("www.youtube.com") ||
         host == QLatin1String("m.youtube.com");
}

bool isValidVideoId(const QString& candidate) {
  static const QRegularExpression id(QStringLiteral("^[A-Za-z0-9_-]{11}$"));
  return id.match(candidate).hasMatch();
}

}  // namespace

// The query is split while still encoded, so "q=a%26b" yields "a&b" instead of breaking at the
// ampersand. The last of several equal keys wins, and a key without "=" gives an empty string,
// which callers can tell from the nullopt of an absent key.
std::optional<QString> queryValue(const QUrl& url, const QString& key) {
  std::optional<QString> value;
  const QString query = url.query(QUrl::FullyEncoded);
  if (query.isEmpty()) return value;
  for (const QString& item : query.split(QLatin1Char('&'))) {
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    const QString name = formDecode(eq < 0 ? item : item.left(eq));
    if (name == key) value = eq < 0 ? QString() : formDecode(item.mid(eq + 1));
  }
  return value;
}

// Looser than mailLinkTarget: any run of letters and digits passes as the id, so a link can count
// as Gmail mail here and still give no target there.
bool isGmailMail(const QUrl& url) {
  static const QRegularExpression fragment(QStringLiteral("(?:^|/)(?:all|inbox)/[A-Za-z0-9]+$"));
  return isHttps(url) && hostOf(url) == QLatin1String(kGmailHost) &&
         fragment.match(url.fragment(QUrl::FullyEncoded)).hasMatch();
}

std::optional<QString> gmailSearchOf(const QUrl& url) {
  const auto value = queryValue(url, QString::fromLatin1(kSearchMarker));
  if (!value || value->trimmed().isEmpty()) return std::nullopt;
  return value->trimmed();
}

QUrl gmailWebLink(const QUrl& url) {
  // Without the marker the URL goes back untouched. A marker with a blank value is still removed
  // below, though gmailSearchOf reports no search for it.
  if (!queryValue(url, QString::fromLatin1(kSearchMarker))) return url;
  QStringList kept;
  for (const QString& item : url.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    if (formDecode(eq < 0 ? item : item.left(eq)) != QLatin1String(kSearchMarker) &&
        !item.isEmpty())
      kept.append(item);
  }
  QUrl link = url;
  // A null query removes the question mark too. Otherwise the kept items are joined in the encoded
  // form they arrived in, so their escapes are not rewritten.
  if (kept.isEmpty())
    link.setQuery(QString());
  else
    link.setQuery(kept.join(QLatin1Char('&')), QUrl::StrictMode);
  return link;
}

std::optional<MailLinkTarget> mailLinkTarget(const QUrl& url) {
  static const QRegularExpression fragment(
      QStringLiteral("(?:^|/)(?:all|inbox)/([0-9a-fA-F]{10,24})$"));
  if (!isHttps(url) || hostOf(url) != QLatin1String(kGmailHost)) return std::nullopt;
  const auto match = fragment.match(url.fragment(QUrl::FullyEncoded));
  if (!match.hasMatch()) return std::nullopt;
  std::optional<QString> mailbox;
  if (auto user = queryValue(url, QStringLiteral("authuser"))) {
    const QString trimmed = user->trimmed();
    // Only a value with "@" names a mailbox; an account index such as authuser=0 leaves the
    // mailbox unset.
    if (trimmed.contains(QLatin1Char('@'))) mailbox = trimmed;
  }
  return MailLinkTarget{match.captured(1), mailbox};
}

QString mailScreenPath(const QString& id, const std::optional<QString>& mailbox) {
  // A path component keeps the characters a URI component may hold unescaped.
  QString path =
      QStringLiteral("/mail/") + QString::fromLatin1(QUrl::toPercentEncoding(id, "!~*'()"));
  if (mailbox) path += QStringLiteral("?mailbox=") + formEncode(*mailbox);
  return path;
}

// The last six digits become the fraction: "p1700000000123456" gives "1700000000.123456". The
// length check leaves at least one digit before the dot.
std::optional<QString> slackTimestamp(const QString& permalinkPart) {
  if (!permalinkPart.startsWith(QLatin1Char('p')) || permalinkPart.size() <= 7) return std::nullopt;
  const QString digits = permalinkPart.mid(1);
  for (const QChar c : digits)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  return digits.left(digits.size() - 6) + QLatin1Char('.') + digits.right(6);
}

std::optional<QString> youtubeVideoId(const QUrl& url) {
  if (!isHttps(url)) return std::nullopt;
  const QString host = hostOf(url);
  const QStringList segments = pathSegments(url);
  std::optional<QString> candidate;
  if (host == QLatin1String(kYoutubeShortHost)) {
    if (!segments.isEmpty()) candidate = segments.first();
  } else if (isYoutubeMainHost(host)) {
    const auto v = queryValue(url, QStringLiteral("v"));
    // A valid "v" wins; when it is absent or malformed, the path is tried, as in "/shorts/<id>".
    // Whatever was picked is checked once more at the end, which is what vets ids taken from a
    // path.
    if (v && isValidVideoId(*v)) {
      candidate = v;
    } else if (segments.size() >= 2) {
      static const QStringList kinds{"shorts", "embed", "live"};
      if (kinds.contains(segments.at(0))) candidate = segments.at(1);
    }
  }
  if (candidate && isValidVideoId(*candidate)) return candidate;
  return std::nullopt;
}

std::optional<AppOpen> appOpenFor(const QUrl& url) {
  if (!isHttps(url)) return std::nullopt;
  const QString host = hostOf(url);
  const QString path = url.path(QUrl::FullyEncoded);
  const QString slack = QStringLiteral("com.Slack");

  // Groups 1 and 2 are the team and the channel. At most one of the others is set: 3 holds the
  // bare digits after "p", 4 a thread's timestamp that already has its dot.
  static const QRegularExpression clientPermalink(
      QStringLiteral("^/client/(T[A-Z0-9]+)/([CGD][A-Z0-9]+)"
                     "(?:/(?:p(\\d+)|thread/[CGD][A-Z0-9]+/(\\d+\\.\\d+)))?/?$"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression clientPath(QStringLiteral("^/client/T[A-Z0-9]+/"),
                                             QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression archivesPath(
      QStringLiteral("^/archives/[CGD][A-Z0-9]+(?:/p\\d+)?/?$"),
      QRegularExpression::CaseInsensitiveOption);

  if (host == QLatin1String(kSlackClientHost)) {
    if (const auto m = clientPermalink.match(path); m.hasMatch()) {
      QString link = QStringLiteral("slack://channel?team=") + m.captured(1) +
                     QStringLiteral("&id=") + m.captured(2);
      std::optional<QString> message;
      if (m.hasCaptured(4))
        message = m.captured(4);
      else if (m.hasCaptured(3))
        message = slackTimestamp(QStringLiteral("p") + m.captured(3));
      if (message) link += QStringLiteral("&message=") + *message;
      return AppOpen{slack, link};
    }
  }
  const bool slackHost =
      host == QLatin1String(kSlackHost) || host.endsWith(QStringLiteral(".slack.com"));
  // Client paths that missed the permalink form above, and archive links, still name the Slack app
  // but carry no deep link.
  if ((host == QLatin1String(kSlackClientHost) && clientPath.match(path).hasMatch()) ||
      (slackHost && archivesPath.match(path).hasMatch()))
    return AppOpen{slack, std::nullopt};

  if (host == QLatin1String(kNotionHost) ||
      host == QStringLiteral("www.") + QLatin1String(kNotionHost) ||
      host.endsWith(QLatin1String(kNotionSiteDomain))) {
    // Only the scheme changes; host, path and query stay as they were.
    QUrl app = url;
    app.setScheme(QStringLiteral("notion"));
    return AppOpen{QStringLiteral("notion.id"), app.toString(QUrl::FullyEncoded)};
  }
  if (host == QLatin1String(kYoutubeMusicHost))
    return AppOpen{QStringLiteral("com.google.android.apps.youtube.music"), std::nullopt};
  // YouTube pages that name no video fall through to nullopt.
  if (const auto id = youtubeVideoId(url))
    return AppOpen{QStringLiteral("com.google.android.youtube"),
                   QStringLiteral("vnd.youtube://watch?v=") + *id};
  if (host == QLatin1String(kWhatsAppShortHost)) {
    std::optional<QString> link;
    // Only a link without a path gets the deep link; one with a path names just the app.
    if (url.path().isEmpty()) link = QStringLiteral("whatsapp://");
    return AppOpen{QStringLiteral("com.whatsapp"), link};
  }
  if (host == QLatin1String("x.com") || host == QLatin1String("twitter.com"))
    return AppOpen{QStringLiteral("com.twitter.android"), std::nullopt};
  return std::nullopt;
}
