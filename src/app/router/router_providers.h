#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "app/router/app_router.h"
#include "core/di/provider_container.h"

// What the router reads from the session, the access, onboarding and invites. Start-up binds
// it with the real providers; the default sees nobody signed in.
extern const Provider<RouterBindings> routerBindingsProvider;

// The one router of the application, made on first read and kept for the process.
extern const Provider<AppRouter> routerProvider;
