#pragma once

#include "features/events/domain/live_event.h"

// "foryou.updated": the service changed the user's deck. It carries nothing; the deck is fetched.
struct ForYouUpdated {};

// "foryou.invites": the user's meeting invites changed (and, with them, the deck's pills).
struct MeetingInvitesUpdated {};

extern const LiveEvent<ForYouUpdated> forYouUpdatedEvent;
extern const LiveEvent<MeetingInvitesUpdated> meetingInvitesUpdatedEvent;
