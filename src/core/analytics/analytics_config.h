#pragma once

#include <QString>

#include "core/config/app_config.h"

// The PostHog project a build reports to. The key is a build setting and is never logged.
struct AnalyticsConfig {
  QString projectKey;
  QString host;  // ingestion base address: https, no path

  // The production project for prod, the staging project for any other flavour.
  static AnalyticsConfig forFlavor(Flavor flavor);
  // The running build's project.
  static AnalyticsConfig resolve() { return forFlavor(resolveFlavor()); }
};
