/*
 * Picks key and host together, so neither is paired with the other project's; a newly added
 * flavour goes to staging until handled here.
 */
#include "core/analytics/analytics_config.h"

#include "build_config.h"

AnalyticsConfig AnalyticsConfig::forFlavor(Flavor flavor) {
  using build_config::kPostHogProdHost;
  using build_config::kPostHogProdKey;
  using build_config::kPostHogStageHost;
  using build_config::kPostHogStageKey;
  if (flavor == Flavor::prod)
    return {QString::fromUtf8(kPostHogProdKey), QString::fromUtf8(kPostHogProdHost)};
  return {QString::fromUtf8(kPostHogStageKey), QString::fromUtf8(kPostHogStageHost)};
}
