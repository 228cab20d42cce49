#pragma once

#include <QNetworkAccessManager>
#include <functional>
#include <memory>
#include <optional>

#include "core/analytics/analytics.h"
#include "core/analytics/analytics_config.h"
#include "core/analytics/posthog_payloads.h"
#include "core/config/app_config.h"
#include "core/platform/app_lifecycle.h"
#include "core/utils/clock.h"
#include "core/utils/preference_store.h"

// What startAnalytics starts from. Every field has the running build's default; tests and
// start-up may replace any of them.
struct AnalyticsStartOptions {
  std::optional<AnalyticsConfig> config;                              // the flavour's project
  std::function<std::shared_ptr<PreferenceStore>()> openPreferences;  // the user's settings
  std::function<AppVersion()> readVersion;                            // AppVersion::current
  std::shared_ptr<Clock> clock;                                       // the system clock
  std::shared_ptr<QNetworkAccessManager> http;  // the application's; none: no analytics
  AppPlatform platform = currentPlatform();
  // Reports errors that nothing caught as "$exception" (see core/errors/uncaught_errors.h).
  bool reportUncaught = true;
  // Flushes whenever this lifecycle says the application is hidden (minimised, every window
  // hidden), paused or going away; none: never on a lifecycle change.
  std::shared_ptr<AppLifecycle> lifecycle;
};

// Starts product analytics once, at start-up; bind the answer into analyticsProvider. Answers
// NoAnalytics without a project key, or when anything on the way fails.
std::shared_ptr<Analytics> startAnalytics(AnalyticsStartOptions options = {});
