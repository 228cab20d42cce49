#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "app/router/app_router.h"
#include "core/di/provider_container.h"

// What the router reads from the session, the access, onboarding and invites. Start-up binds
// it with the real providers; the default sees nobody signed in.
inline const Provider<RouterBindings> routerBindingsProvider([](Ref&) { return RouterBindings{}; });

// The one router of the application, made on first read and kept for the process.
inline const Provider<AppRouter> routerProvider([](Ref& ref) {
  auto bindings = ref.read(routerBindingsProvider);
  auto router =
      std::make_shared<AppRouter>(ref.container(), *bindings, ref.read(screenRegistryProvider));
  if (bindings->attach) bindings->attach(ref, *router);
  return router;
});
