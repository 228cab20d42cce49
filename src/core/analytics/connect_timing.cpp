/*
 * Builds the event properties of a connect flow; a failed one still gets its duration.
 */
#include "core/analytics/connect_timing.h"

#include <cmath>

#include "core/analytics/posthog_payloads.h"

Json connectTiming(bool succeeded, const QDateTime& now, const std::optional<QDateTime>& start) {
  Json properties = Json::object();
  if (start) {
    // 12,340 ms gives 123.4, rounded to 123, so 12.3 seconds.
    const qint64 ms = start->msecsTo(now);
    // Tenths of a second, halves away from zero.
    properties["duration_seconds"] = std::round(static_cast<double>(ms) / 100.0) / 10.0;
  }
  if (succeeded) {
    const std::string at = toStd(posthog::timestamp(now));
    properties["connected_at"] = at;
    // PostHog overwrites `$set` each time but keeps the first `$set_once`.
    properties["$set"] = {{"last_connected_at", at}};
    properties["$set_once"] = {{"first_connected_at", at}};
  }
  return properties;
}
