#include "features/calls/presentation/providers/call_live_events.h"

#include <optional>

#include "core/di/provider_container.h"
#include "core/errors/detach.h"
#include "features/calls/presentation/providers/calls_providers.h"
#include "features/events/presentation/event_targets.h"

namespace {

// The list as the dispatcher sees it.
class CallsTarget final : public CallsEventTarget {
 public:
  explicit CallsTarget(CallsNotifier& calls) : calls_(calls) {}
  void upsert(const Json& call) override { calls_.upsert(PhoneCall::fromJson(call)); }
  void refresh() override { detach(calls_.refresh(), "calls refresh"); }

 private:
  CallsNotifier& calls_;
};

class CallTarget final : public CallEventTarget {
 public:
  explicit CallTarget(CallNotifier& call) : call_(call) {}
  void apply(const Json& call) override { call_.apply(PhoneCall::fromJson(call)); }

 private:
  CallNotifier& call_;
};

}  // namespace

void registerCallEvents(EventTargets& targets) {
  // Each lookup hands out a view of the live notifier, which the dispatcher uses at once (on the
  // one thread) and never keeps: the next lookup replaces it.
  targets.calls = [](ProviderContainer& container) -> CallsEventTarget* {
    static std::optional<CallsTarget> view;
    auto* calls = container.existing(callsProvider);
    if (!calls) return nullptr;
    view.emplace(*calls);
    return &*view;
  };
  targets.call = [](ProviderContainer& container, const QString& callId) -> CallEventTarget* {
    static std::optional<CallTarget> view;
    auto* call = container.existing(callProvider(callId));
    if (!call) return nullptr;
    view.emplace(*call);
    return &*view;
  };
  targets.callIdOf = [](const Json& call) { return PhoneCall::fromJson(call).id; };
}
