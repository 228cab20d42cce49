/*
 * Makes the fixed, always resumed lifecycle the provider's default.
 */
#include "core/platform/app_lifecycle.h"

const Provider<AppLifecycle> appLifecycleProvider([](Ref&) -> std::shared_ptr<AppLifecycle> {
  return std::make_shared<FixedAppLifecycle>();
});
