/*
 * Builds the JSON that the HTTP analytics client queues and posts, with functions that keep no
 * state. event() makes one entry from the base properties and the event's own, the smaller
 * builders supply those own properties for the "$" events, and batch() wraps the entries with the
 * project key.
 */
#include "core/analytics/posthog_payloads.h"

#include "build_config.h"

// Splits at the first plus sign, so "1.4.0+27+b" gives "1.4.0" and "27+b", and "1.4.0" gives an
// empty build.
AppVersion AppVersion::parse(const QString& text) {
  const qsizetype plus = text.indexOf(QLatin1Char('+'));
  if (plus < 0) return {text.trimmed(), QString()};
  return {text.left(plus).trimmed(), text.mid(plus + 1).trimmed()};
}

AppVersion AppVersion::current() { return parse(QString::fromUtf8(build_config::kVersion)); }

namespace posthog {

namespace {
bool hasEntries(const Json& map) { return map.is_object() && !map.empty(); }
}  // namespace

QString osName(AppPlatform platform) {
  // There is no default label, so a compiler that checks switches can point out a platform added
  // later; a value outside the enum gives a null string.
  switch (platform) {
    case AppPlatform::windows:
      return QStringLiteral("Windows");
    case AppPlatform::macos:
      return QStringLiteral("macOS");
    case AppPlatform::linux:
      return QStringLiteral("Linux");
    case AppPlatform::android:
      return QStringLiteral("Android");
    case AppPlatform::ios:
      return QStringLiteral("iOS");
    case AppPlatform::web:
      return QStringLiteral("web");
  }
  return QString();
}

QString deviceType(AppPlatform platform) {
  switch (platform) {
    case AppPlatform::windows:
    case AppPlatform::macos:
    case AppPlatform::linux:
      return QStringLiteral("Desktop");
    // The web platform lands here with android and ios, as would any platform added later.
    default:
      return QStringLiteral("Mobile");
  }
}

Json baseProperties(AppPlatform platform, const AppVersion& version) {
  Json base = Json::object();
  base["$lib"] = "brivo-http";
  base["$os"] = toStd(osName(platform));
  base["$device_type"] = toStd(deviceType(platform));
  base["$app_version"] = toStd(version.version);
  base["$app_build"] = toStd(version.build);
  return base;
}

// For example, 14:30 at two hours ahead of UTC becomes 12:30:00.000Z on the same day.
QString timestamp(const QDateTime& at) { return at.toUTC().toString(Qt::ISODateWithMs); }

Json event(const QString& name, const QString& distinctId, const QDateTime& at, const Json& base,
           const Json& own) {
  // The event's own value wins where both have a key. The overlay goes one level deep: a nested
  // object replaces the base's object whole and is not merged with it. Anything that is not an
  // object counts as empty.
  Json properties = base.is_object() ? base : Json::object();
  if (own.is_object())
    for (const auto& [key, value] : own.items()) properties[key] = value;
  Json e = Json::object();
  e["event"] = toStd(name);
  e["distinct_id"] = toStd(distinctId);
  e["timestamp"] = toStd(timestamp(at));
  e["properties"] = std::move(properties);
  return e;
}

Json batch(const QString& apiKey, const std::deque<Json>& events) {
  Json b = Json::object();
  b["api_key"] = toStd(apiKey);
  // Set up front so that no events give an empty array and not a missing key.
  b["batch"] = Json::array();
  for (const auto& e : events) b["batch"].push_back(e);
  return b;
}

Json identifyProperties(const QString& anonymousId, const Json& setOnce, const Json& set) {
  Json p = Json::object();
  p["$anon_distinct_id"] = toStd(anonymousId);
  // Empty or non-object maps are left out, so the event has no "$set" or "$set_once" key without
  // entries.
  if (hasEntries(set)) p["$set"] = set;
  if (hasEntries(setOnce)) p["$set_once"] = setOnce;
  return p;
}

Json setProperties(const Json& properties) {
  Json p = Json::object();
  p["$set"] = properties.is_object() ? properties : Json::object();
  return p;
}

Json exceptionProperties(const QString& type, const QString& value, const QString& stackTrace) {
  Json entry = Json::object();
  entry["type"] = toStd(type);
  entry["value"] = toStd(value);
  // The nested braces become an object because each inner pair starts with a string.
  entry["mechanism"] = {{"handled", false}, {"synthetic", false}};
  Json p = Json::object();
  // Json::array is spelled out so that the single entry is surely wrapped in a list.
  p["$exception_list"] = Json::array({entry});
  if (!stackTrace.isEmpty()) p["$exception_stack_trace_raw"] = toStd(stackTrace);
  return p;
}

Json screenProperties(const QString& screenName) {
  Json p = Json::object();
  p["$screen_name"] = toStd(screenName);
  return p;
}

}  // namespace posthog
