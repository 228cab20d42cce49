#include "core/analytics/analytics_config.h"

#include "build_config.h"

AnalyticsConfig AnalyticsConfig::forFlavor(Flavor flavor) {
  using namespace build_config;
  if (flavor == Flavor::prod)
    return {QString::fromUtf8(kPostHogProdKey), QString::fromUtf8(kPostHogProdHost)};
  return {QString::fromUtf8(kPostHogStageKey), QString::fromUtf8(kPostHogStageHost)};
}
