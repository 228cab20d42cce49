/*
 * Until another is bound, callers get an object that does nothing.
 */
#include "core/analytics/analytics.h"

const Provider<Analytics> analyticsProvider([](Ref&) -> std::shared_ptr<Analytics> {
  return std::make_shared<NoAnalytics>();
});
