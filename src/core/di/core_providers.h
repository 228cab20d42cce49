#pragma once

#include <stdexcept>

#include "core/di/provider_container.h"
#include "core/utils/clock.h"
#include "core/utils/preference_store.h"

// The one clock of the application; tests bind a FakeClock.
inline const Provider<Clock> clockProvider([](Ref&) -> std::shared_ptr<Clock> {
  return std::make_shared<SystemClock>();
});

// The device's key-value store, bound at start-up (tests bind a MemoryPreferenceStore).
inline const Provider<PreferenceStore> sharedPreferencesProvider(
    [](Ref&) -> std::shared_ptr<PreferenceStore> {
      throw std::logic_error("sharedPreferencesProvider must be overridden");
    });
