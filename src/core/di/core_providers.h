#pragma once

#include "core/di/provider_container.h"
#include "core/utils/clock.h"
#include "core/utils/preference_store.h"

// The one clock of the application; tests bind a FakeClock.
extern const Provider<Clock> clockProvider;

// The device's key-value store, bound at start-up (tests bind a MemoryPreferenceStore). Code that
// can do without one reads it with tryRead.
extern const Provider<PreferenceStore> sharedPreferencesProvider;
