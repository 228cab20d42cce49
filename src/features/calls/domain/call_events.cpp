#include "features/calls/domain/call_events.h"

namespace {

std::optional<CallUpdated> readUpdated(const AppEvent& event) {
  PhoneCall call = PhoneCall::fromJson(event.data);
  // A record without an id would become a row that leads nowhere.
  if (call.id.isEmpty()) return std::nullopt;
  return CallUpdated{std::move(call)};
}

}  // namespace

const LiveEvent<CallUpdated> callUpdatedEvent{"call.updated", &readUpdated,
                                              "call.updated without a call id"};
