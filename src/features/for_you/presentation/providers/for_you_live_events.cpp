/*
 * Connects live events to the deck and the meeting invites. The handlers look up notifiers that
 * already exist, so an event for a feature not in use starts no load, and the refreshes are
 * detached, so a handler does not wait for the network.
 */
#include "features/for_you/presentation/providers/for_you_live_events.h"

#include "core/di/provider_container.h"
#include "core/errors/detach.h"
#include "features/events/presentation/live_events.h"
#include "features/for_you/domain/for_you_events.h"
#include "features/for_you/presentation/providers/for_you_providers.h"

namespace {

void refreshDeck(ProviderContainer& container) {
  if (auto* deck = container.existing(forYouProvider))
    detach(deck->refresh(), "For You refresh after a live event");
}

}  // namespace

void registerForYouEvents(LiveEvents& events) {
  events.on(forYouUpdatedEvent, [](ProviderContainer& c, const ForYouUpdated&) { refreshDeck(c); });
  events.on(meetingInvitesUpdatedEvent, [](ProviderContainer& c, const MeetingInvitesUpdated&) {
    if (c.exists(meetingInvitesProvider)) c.invalidate(meetingInvitesProvider);
  });
  // A second handler for the same event: the count above is invalidated whether or not a deck
  // exists.
  events.on(meetingInvitesUpdatedEvent, [](ProviderContainer& c, const MeetingInvitesUpdated&) {
    const auto* deck = c.existing(forYouProvider);
    if (!deck) return;
    const ForYouDeck* shown = deck->state().valueOrNull();
    // A deck without a value, still loading or failed, is not fetched here.
    if (shown && shown->pills) refreshDeck(c);
  });
  events.onResync([](ProviderContainer& c, const StreamResync&) { refreshDeck(c); });
}
