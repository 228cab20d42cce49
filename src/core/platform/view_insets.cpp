/*
 * Makes the inset source that always answers 0 the provider's default.
 */
#include "core/platform/view_insets.h"

const Provider<ViewInsets> viewInsetsProvider([](Ref&) -> std::shared_ptr<ViewInsets> {
  return std::make_shared<NoViewInsets>();
});
