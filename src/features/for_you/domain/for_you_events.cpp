/*
 * Ties two event names to readers that ignore the event they are given and return an empty marker,
 * so no payload makes them give none.
 */
#include "features/for_you/domain/for_you_events.h"

namespace {

std::optional<ForYouUpdated> readDeckChange(const AppEvent&) { return ForYouUpdated{}; }
std::optional<MeetingInvitesUpdated> readInvitesChange(const AppEvent&) {
  return MeetingInvitesUpdated{};
}

}  // namespace

const LiveEvent<ForYouUpdated> forYouUpdatedEvent{"foryou.updated", &readDeckChange};
const LiveEvent<MeetingInvitesUpdated> meetingInvitesUpdatedEvent{"foryou.invites",
                                                                  &readInvitesChange};
