/*
 * Supplies default bindings and the router built from them; attach runs last because it takes the
 * finished router, and an unset one is skipped.
 */
#include "app/router/router_providers.h"

const Provider<RouterBindings> routerBindingsProvider([](Ref&) { return RouterBindings{}; });

const Provider<AppRouter> routerProvider([](Ref& ref) {
  auto bindings = ref.read(routerBindingsProvider);
  auto router =
      std::make_shared<AppRouter>(ref.container(), *bindings, ref.read(screenRegistryProvider));
  if (bindings->attach) bindings->attach(ref, *router);
  return router;
});
