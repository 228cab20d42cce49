/*
 * Splits a location string into the path, segments and query map a router can match on.
 * RouteLocation::parse builds the record and fills its query through decodeQuery, while path and
 * segments stay percent-encoded until decodePathSegment is applied to one. isInApp and queryValue
 * only read the parsed record.
 */
#include "core/navigation/route_location.h"

QString decodePathSegment(const QString& segment) {
  return QUrl::fromPercentEncoding(segment.toUtf8());
}

QMap<QString, QString> decodeQuery(const QUrl& uri) {
  QMap<QString, QString> values;
  const QString query = uri.query(QUrl::FullyEncoded);
  // Pairs are split before decoding, so an escaped separator stays inside its value: "q=a%26b+c"
  // gives "a&b c". Plus signs are replaced first too, which keeps "%2B" a real plus.
  for (const QString& pair : query.split('&', Qt::SkipEmptyParts)) {
    const qsizetype eq = pair.indexOf('=');
    QString key = eq < 0 ? pair : pair.left(eq);
    QString value = eq < 0 ? QString() : pair.mid(eq + 1);
    key.replace('+', ' ');
    value.replace('+', ' ');
    values.insert(QUrl::fromPercentEncoding(key.toUtf8()),
                  QUrl::fromPercentEncoding(value.toUtf8()));
  }
  return values;
}

RouteLocation RouteLocation::parse(const QString& location) {
  RouteLocation parsed;
  parsed.uri = QUrl(location);
  QString path = parsed.uri.path(QUrl::FullyEncoded);
  while (path.size() > 1 && path.endsWith('/')) path.chop(1);
  if (path.isEmpty()) path = "/";
  parsed.path = path;
  if (path != "/") {
    parsed.segments = path.split('/');
    // A path starts with "/", so the first piece is always the empty text before it.
    if (!parsed.segments.isEmpty() && parsed.segments.first().isEmpty())
      parsed.segments.removeFirst();
  }
  parsed.query = decodeQuery(parsed.uri);
  return parsed;
}

bool RouteLocation::isInApp() const {
  if (!uri.isValid()) return false;
  if (uri.scheme().isEmpty()) return uri.host().isEmpty() && uri.path().startsWith('/');
  return uri.scheme() == kBrivoScheme;
}

std::optional<QString> RouteLocation::queryValue(const QString& key) const {
  auto it = query.constFind(key);
  if (it == query.constEnd()) return std::nullopt;
  return *it;
}
