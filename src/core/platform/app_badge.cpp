/*
 * Supplies the default badge, which ignores the count and completes at once.
 */
#include "core/platform/app_badge.h"

namespace {

class NoAppBadge final : public AppBadge {
 public:
  QCoro::Task<> set(int) override { co_return; }
};

}  // namespace

const Provider<AppBadge> appBadgeProvider([](Ref&) -> std::shared_ptr<AppBadge> {
  return std::make_shared<NoAppBadge>();
});
