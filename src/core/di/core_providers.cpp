/*
 * Defines a ready-made system clock and a store that needs binding.
 */
#include "core/di/core_providers.h"

const Provider<Clock> clockProvider([](Ref&) -> std::shared_ptr<Clock> {
  return std::make_shared<SystemClock>();
});

const Provider<PreferenceStore> sharedPreferencesProvider(Unbound{"sharedPreferencesProvider"});
