#include "features/calls/presentation/providers/call_live_events.h"

#include "core/di/provider_container.h"
#include "core/errors/detach.h"
#include "features/calls/domain/call_events.h"
#include "features/calls/presentation/providers/calls_providers.h"
#include "features/events/presentation/live_events.h"

void registerCallEvents(LiveEvents& events) {
  events.on(callUpdatedEvent, [](ProviderContainer& c, const CallUpdated& e) {
    if (auto* calls = c.existing(callsProvider)) calls->upsert(e.call);
  });
  events.on(callUpdatedEvent, [](ProviderContainer& c, const CallUpdated& e) {
    if (auto* call = c.existing(callProvider(e.call.id))) call->apply(e.call);
  });
  events.onResync([](ProviderContainer& c, const StreamResync&) {
    if (auto* calls = c.existing(callsProvider)) detach(calls->refresh(), "calls refresh");
  });
}
