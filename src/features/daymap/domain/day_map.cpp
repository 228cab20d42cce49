/*
 * Turns a loosely shaped JSON reply into a sorted, tidied day. DayMap::fromJson hands each list
 * entry to DayItem::tryParse, which yields a complete item or drops it, so a bad entry does not
 * cost the rest. Unknown or missing words fall back to defaults. isoDate goes the other way and
 * writes the date for the request.
 */
#include "features/daymap/domain/day_map.h"

#include <algorithm>

#include "core/utils/json.h"

namespace {

std::optional<QString> trimmedOrNone(const Json& object, const char* key) {
  const std::optional<QString> text = readStringOrNull(object, key);
  if (!text) return std::nullopt;
  const QString trimmed = text->trimmed();
  return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

}  // namespace

// A missing value compares unequal to both words and so ends as an event too.
DayItemKind parseDayItemKind(const std::optional<QString>& wire) {
  if (wire == QLatin1String("routine")) return DayItemKind::routine;
  if (wire == QLatin1String("free")) return DayItemKind::free;
  return DayItemKind::event;
}

DayCertainty parseDayCertainty(const std::optional<QString>& wire) {
  if (wire == QLatin1String("flexible")) return DayCertainty::flexible;
  if (wire == QLatin1String("tentative")) return DayCertainty::tentative;
  return DayCertainty::fixed;
}

std::optional<DayItem> DayItem::tryParse(const Json& object, const QTimeZone& zone) {
  DayItem item;
  item.kind = parseDayItemKind(readStringOrNull(object, "kind"));
  item.title = readString(object, "title").trimmed();
  const std::optional<QDateTime> start = readDateOrNull(object, "start", zone);
  if (!start) return std::nullopt;
  if (item.title.isEmpty() && item.kind != DayItemKind::free) return std::nullopt;
  item.start = *start;
  const std::optional<QDateTime> end = readDateOrNull(object, "end", zone);
  // An end before the start collapses onto it: 10:00 to 09:30 becomes a point at 10:00.
  item.end = end && *end >= *start ? *end : *start;
  item.location = trimmedOrNone(object, "location");
  item.source = trimmedOrNone(object, "source");
  item.certainty = parseDayCertainty(readStringOrNull(object, "certainty"));
  if (item.title.isEmpty()) item.title = QStringLiteral("You're free");
  return item;
}

DayMap DayMap::fromJson(const Json& reply, const QTimeZone& zone) {
  // Named so that the reference below has something to bind to; a non-object reply then runs
  // through the same reads and gets their defaults.
  const Json empty = Json::object();
  // The reply's own `date` is not read: the caller knows which day it asked for.
  const Json& object = reply.is_object() ? reply : empty;
  DayMap map;
  const auto items = object.find("items");
  if (items != object.end())
    for (const Json& entry : asJsonList(*items))
      if (auto item = DayItem::tryParse(entry, zone)) map.items.append(std::move(*item));
  // Stable, so entries with the same start keep the service's order.
  std::stable_sort(map.items.begin(), map.items.end(),
                   [](const DayItem& a, const DayItem& b) { return a.start < b.start; });
  map.summary = readString(object, "summary").trimmed();
  map.calendarConnected = readBool(object, "calendarConnected", true);
  return map;
}

QString isoDate(const QDate& day) {
  return QStringLiteral("%1-%2-%3")
      .arg(day.year(), 4, 10, QLatin1Char('0'))
      .arg(day.month(), 2, 10, QLatin1Char('0'))
      .arg(day.day(), 2, 10, QLatin1Char('0'));
}
