#pragma once

#include <memory>

#include "app/router/app_router.h"
#include "core/navigation/screen_registry.h"

// What the router reads from the session, the access, the onboarding flag and the invites, and
// what re-runs its guard.
RouterBindings appRouterBindings();
