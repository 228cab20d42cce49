#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// The scheme of the application's own links (brivo://c/42).
inline constexpr char kBrivoScheme[] = "brivo";

// A location as the router reads it: the percent-decoded path segments and query values of an
// in-app path such as "/c/42?at=start", or of a link of the application's own scheme.
struct RouteLocation {
  QUrl uri;
  QString path;          // the encoded path, "/" for an empty one, without a trailing slash
  QStringList segments;  // the encoded path's segments (empty ones kept: they match nothing)
  QMap<QString, QString> query;  // decoded; "+" is a space; a repeated key keeps its last value

  static RouteLocation parse(const QString& location);

  // Whether the router may show a page for it: a plain path, or a link of its own scheme.
  bool isInApp() const;
  std::optional<QString> queryValue(const QString& key) const;
};

// The query of a URI as key → value, decoded the way form query values are written.
QMap<QString, QString> decodeQuery(const QUrl& uri);
// One percent-encoded path segment, decoded as UTF-8.
QString decodePathSegment(const QString& segment);
