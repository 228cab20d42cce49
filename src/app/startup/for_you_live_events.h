#pragma once

#include "features/events/domain/live_event.h"

class LiveEvents;

// For You's live events. They stand here, beside the wiring, because the For You feature sits
// below the events feature in the build.

// "foryou.updated": the service changed the user's deck. It carries nothing; the deck is fetched.
struct ForYouUpdated {};

// "foryou.invites": the user's meeting invites changed (and, with them, the deck's pills).
struct MeetingInvitesUpdated {};

extern const LiveEvent<ForYouUpdated> forYouUpdatedEvent;
extern const LiveEvent<MeetingInvitesUpdated> meetingInvitesUpdatedEvent;

// "foryou.updated" and every resync fetch the deck again while it exists; "foryou.invites" counts
// the meeting invites again, and fetches the deck when it shows pills, which carry the invites.
void registerForYouEvents(LiveEvents& events);
