/*
 * Creates the base sign-in source, used wherever no other is bound.
 */
#include "features/apps/presentation/providers/apps_gateway.h"

const Provider<BrowserSignInSource> browserSignInSourceProvider([](Ref&) {
  return std::make_shared<BrowserSignInSource>();
});
