/*
 * Translates links of the application's own scheme into in-app paths. linkWords flattens a link
 * into decoded words, the first word picks the screen, and the second usually names an item on it.
 * Ids are checked by isValidLinkId before they reach an AppRoutes builder; where an item is
 * missing or malformed, most screens fall back to their list page. deepLinkLocation adds "/" as
 * the answer for links that match nothing.
 */
#include "core/navigation/deep_links.h"

#include <QRegularExpression>

#include "core/navigation/app_routes.h"
#include "core/navigation/route_location.h"

namespace {

bool isBrivoLink(const QUrl& uri) { return uri.isValid() && uri.scheme() == kBrivoScheme; }

// Anchored for the whole text: "$" alone would also accept a trailing newline.
bool matchesWhole(const QRegularExpression& pattern, const QString& text) {
  return pattern.match(text).hasMatch();
}

}  // namespace

bool isValidLinkId(const QString& word) {
  static const QRegularExpression pattern(
      QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,64}")));
  return matchesWhole(pattern, word);
}

bool isValidInviteCode(const QString& word) {
  static const QRegularExpression pattern(
      QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{4,16}")));
  return matchesWhole(pattern, word);
}

QStringList linkWords(const QUrl& uri) {
  QStringList words;
  if (!uri.host().isEmpty()) words << uri.host();
  // Splitting happens on the encoded path and decoding after it, so an escaped "%2F" stays inside
  // its word instead of starting a new one.
  for (const QString& segment : uri.path(QUrl::FullyEncoded).split('/', Qt::SkipEmptyParts))
    words << decodePathSegment(segment);
  return words;
}

std::optional<QString> joinLinkCode(const QUrl& uri) {
  if (!isBrivoLink(uri)) return std::nullopt;
  const QStringList words = linkWords(uri);
  if (words.size() == 2 && words[0] == "join" && isValidInviteCode(words[1])) return words[1];
  return std::nullopt;
}

std::optional<QString> knownDeepLinkLocation(const QUrl& uri) {
  if (!isBrivoLink(uri)) return std::nullopt;
  const QStringList w = linkWords(uri);
  if (w.isEmpty()) return QStringLiteral("/");

  const QString& first = w[0];
  const qsizetype n = w.size();
  const bool validSecond = n == 2 && isValidLinkId(w[1]);

  if (first == "apps") {
    if (n == 3 && w[1] == "whatsapp" && w[2] == "chats")
      return QStringLiteral("/apps/whatsapp/chats");
    if (validSecond) return AppRoutes::app(w[1]);
    return QStringLiteral("/apps");
  }
  if (first == "settings") return QStringLiteral("/memory");
  // Single-page screens look only at the first word; anything after it is ignored.
  if (first == "chats") return QStringLiteral("/chats");
  if (first == "memory") return QStringLiteral("/memory");
  if (first == "routines") return QStringLiteral("/routines");
  if (first == "rules") return QStringLiteral("/rules");
  if (first == "passwords") return QStringLiteral("/passwords");
  if (first == "sign-ins") return QStringLiteral("/sign-ins");
  if (first == "intents") {
    if (n == 2 && w[1] == "new") return QStringLiteral("/intents/new");
    if (validSecond) return AppRoutes::intent(w[1]);
    return QStringLiteral("/intents");
  }
  // Must stand before the plain "me" and "inputs" cases, which would otherwise take these links. A
  // bad area key falls through to them and opens "/inputs".
  if ((first == "me" || first == "inputs") && n == 3 && w[1] == "world" && isValidLinkId(w[2]))
    return AppRoutes::worldArea(w[2]);
  if (first == "me") return QStringLiteral("/inputs");
  if (first == "day-map") return QStringLiteral("/day-map");
  if (first == "discover") {
    // The idea is read from the query, not from the words. An empty value fails the check, since
    // an id needs at least one character, and opens "/discover".
    const auto idea = decodeQuery(uri).value(QStringLiteral("idea"));
    if (isValidLinkId(idea)) return AppRoutes::discoverIdea(idea);
    return QStringLiteral("/discover");
  }
  if (first == "feed") {
    if (validSecond) return AppRoutes::feedCard(w[1]);
    return QStringLiteral("/feed");
  }
  if (first == "connectors") return QStringLiteral("/connectors");
  if (first == "calls") {
    if (n == 2 && w[1] == "settings") return QStringLiteral("/calls/settings");
    if (validSecond) return AppRoutes::call(w[1]);
    return QStringLiteral("/calls");
  }
  if (first == "places") return QStringLiteral("/places");
  if (first == "connections") {
    if (n == 2 && w[1] == "new") return QStringLiteral("/connections/new");
    if (validSecond) return AppRoutes::connection(w[1]);
    return QStringLiteral("/connections");
  }
  if (first == "wallet") return QStringLiteral("/wallet");
  if (first == "inputs") return QStringLiteral("/inputs");
  if (first == "invite") return QStringLiteral("/invite");
  if (first == "join") return QStringLiteral("/");
  if (first == "notifications") return QStringLiteral("/notifications");
  // Unlike the lists above, "c" and "browser" have no page without an id, so an invalid one ends
  // as an unknown link.
  if (first == "c" && validSecond) return AppRoutes::thread(w[1]);
  if (first == "browser" && validSecond) return AppRoutes::browser(w[1]);
  return std::nullopt;
}

std::optional<QString> deepLinkLocation(const QUrl& uri) {
  if (!isBrivoLink(uri)) return std::nullopt;
  return knownDeepLinkLocation(uri).value_or(QStringLiteral("/"));
}
