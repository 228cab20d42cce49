/*
 * Interprets the data of a push: which kind it is and which in-app location it leads to. The wire
 * word is looked up in a table indexed by PushKind. For the location, link candidates are first
 * normalised to the brivo scheme and then offered to the deep-link router, with the conversation
 * id as the last resort.
 */
#include "features/notifications/domain/push_kinds.h"

#include <QRegularExpression>
#include <QUrl>

#include "core/navigation/app_routes.h"
#include "core/navigation/deep_links.h"

namespace {

// Rows must follow the order of PushKind, since infoOf indexes by the enum value.
constexpr PushKindInfo kKinds[] = {
    {"needsYou", "needs_you", "brivo_needs_you", "Needs you", "brivo_notification"},
    {"done", "done", "brivo_done", "Done", "brivo_notification"},
    {"update", "update", "brivo_updates", "Updates", "brivo_notification"},
    {"forYou", "foryou", "brivo_foryou", "For You", "brivo_notification"},
    {"reminder", "reminder", "brivo_needs_you", "Needs you", "brivo_notification"},
    {"stopped", "stopped", "brivo_needs_you", "Needs you", "brivo_notification"},
    {"access", "access", "brivo_general", "Other", "brivo_notification"},
    {"other", "other", "brivo_general", "Other", "brivo_notification"},
};

// A brivo link, or an in-app path turned into one; nothing for anything else.
std::optional<QUrl> linkOf(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  const QUrl uri(trimmed, QUrl::StrictMode);
  if (!uri.isValid()) return std::nullopt;
  if (uri.scheme().toLower() == QLatin1String("brivo")) return uri;
  // A leading slash alone is not enough: "//host/path" has an authority and is refused, as are
  // links with another scheme.
  if (!uri.scheme().isEmpty() || !uri.authority().isEmpty() ||
      !uri.path().startsWith(QLatin1Char('/')))
    return std::nullopt;
  QStringList segments;
  for (const auto& s : uri.path(QUrl::FullyDecoded).split(QLatin1Char('/')))
    if (!s.isEmpty()) segments.append(s);
  QUrl link;
  link.setScheme(QStringLiteral("brivo"));
  if (!segments.isEmpty()) link.setHost(segments.takeFirst());
  if (!segments.isEmpty()) link.setPath(QLatin1Char('/') + segments.join(QLatin1Char('/')));
  // The query stays encoded, so an escaped "&" inside a value does not become a separator.
  if (uri.hasQuery()) link.setQuery(uri.query(QUrl::FullyEncoded), QUrl::StrictMode);
  return link;
}

std::optional<QString> knownLocation(const std::optional<QString>& text) {
  const auto link = linkOf(text);
  if (!link) return std::nullopt;
  return knownDeepLinkLocation(*link);
}

std::optional<QString> field(const QMap<QString, QString>& data, const char* key) {
  const QString k = QString::fromLatin1(key);
  return data.contains(k) ? std::optional(data.value(k)) : std::nullopt;
}

}  // namespace

const PushKindInfo& infoOf(PushKind kind) { return kKinds[int(kind)]; }

QString toString(PushKind kind) {
  return QStringLiteral("PushKind.") + QLatin1String(infoOf(kind).name);
}

PushKind pushKindFromWire(const std::optional<QString>& wire) {
  if (!wire) return PushKind::other;
  // Stops before other, which must therefore remain the last enum value; unknown words end there
  // as well. The comparison is case-sensitive.
  for (int i = 0; i < int(PushKind::other); ++i)
    if (*wire == QLatin1String(kKinds[i].wire)) return PushKind(i);
  return PushKind::other;
}

std::optional<QString> pushLocation(const QMap<QString, QString>& data) {
  auto location = knownLocation(field(data, "route"));
  if (!location) {
    // The presence of the link key decides, not its usefulness: with an unknown link, deeplink is
    // not tried and the conversation id is next.
    const auto link =
        data.contains(QStringLiteral("link")) ? field(data, "link") : field(data, "deeplink");
    location = knownLocation(link);
  }
  if (location) return location;
  static const QRegularExpression validId(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
  // A missing id reads as an empty string, which the pattern rejects because it needs at least one
  // character.
  const QString id = data.value(QStringLiteral("conversationId"));
  if (validId.match(id).hasMatch()) return AppRoutes::thread(id);
  return std::nullopt;
}
