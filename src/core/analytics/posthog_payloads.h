#pragma once

#include <QDateTime>
#include <QString>
#include <deque>

#include "core/config/app_config.h"
#include "core/utils/json_types.h"

// The application's version name and build number ("1.4.0" and "27" of "1.4.0+27").
struct AppVersion {
  QString version;
  QString build;

  static AppVersion parse(const QString& text);
  // This build's own.
  static AppVersion current();
};

namespace posthog {

// The operating system and device type as PostHog groups them.
QString osName(AppPlatform platform);
QString deviceType(AppPlatform platform);

// Added to every event: $lib, $os, $device_type, $app_version, $app_build, in that order.
Json baseProperties(AppPlatform platform, const AppVersion& version);

// One event as queued: the base properties with the event's own laid over them.
Json event(const QString& name, const QString& distinctId, const QDateTime& at, const Json& base,
           const Json& own);
Json batch(const QString& apiKey, const std::deque<Json>& events);

Json identifyProperties(const QString& anonymousId, const Json& setOnce, const Json& set);
Json setProperties(const Json& properties);
// An error nothing caught; the stack trace only when one is known.
Json exceptionProperties(const QString& type, const QString& value, const QString& stackTrace);
Json screenProperties(const QString& screenName);

// ISO 8601 in UTC with milliseconds and "Z".
QString timestamp(const QDateTime& at);

}  // namespace posthog
