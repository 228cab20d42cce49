#pragma once

#include "features/calls/domain/phone_call.h"
#include "features/events/domain/live_event.h"

// "call.updated": the whole record of one phone call, read once for the call list and the call's
// page. A record without an id reaches neither.
struct CallUpdated {
  PhoneCall call;
};

extern const LiveEvent<CallUpdated> callUpdatedEvent;
