#pragma once

#include "app/router/app_router.h"

// What the router reads from the session, the access, the onboarding flag and the invites, and
// what re-runs its guard.
RouterBindings appRouterBindings();
