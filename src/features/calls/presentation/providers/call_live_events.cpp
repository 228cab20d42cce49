/*
 * Connects call events from the live stream to the call state that already exists; where the
 * lookup gives null the event is dropped, so an event alone does not start a load. Updates are
 * merged straight into the list and the matching call, while a resync or an oversized update
 * triggers detached fetches instead.
 */
#include "features/calls/presentation/providers/call_live_events.h"

#include "core/di/provider_container.h"
#include "core/errors/detach.h"
#include "core/utils/json.h"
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
  // A call too large to come whole by the stream (a long transcript) is fetched instead.
  events.onTooLarge(callUpdatedEvent, [](ProviderContainer& c, const AppEvent& outline) {
    if (auto* calls = c.existing(callsProvider)) detach(calls->refresh(), "calls refresh");
    // The outline is read for its id alone. Without one the call cannot be found, but the list
    // reload above has already been started.
    const QString id = readString(outline.data, "id");
    if (id.isEmpty()) return;
    if (auto* call = c.existing(callProvider(id))) detach(call->refresh(), "refresh a call");
  });
}
