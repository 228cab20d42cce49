/*
 * Gives a message the last recorded device position without waiting for the device, and separately
 * starts a background share whose fix later messages can carry.
 */
#include "features/location/presentation/message_location.h"

#include "core/errors/detach.h"
#include "features/location/presentation/providers/live_location_provider.h"

const Provider<MessageLocation> messageLocationProvider([](Ref& ref) {
  return std::make_shared<MessageLocation>(ref);
});

std::optional<Json> MessageLocation::freshFix() {
  const std::optional<GeoPoint> fix = ref_.read(lastFixProvider)->fresh();
  if (!fix) return std::nullopt;
  return fix->toJson();
}

namespace {

// Takes the notifier by value, so the coroutine keeps it alive until the refresh ends.
QCoro::Task<> refreshQuietly(std::shared_ptr<LiveLocationNotifier> live) {
  co_await live->refreshIfAllowed();
}

}  // namespace

void MessageLocation::refreshIfAllowed() {
  detach(refreshQuietly(ref_.read(liveLocationProvider)), "location: refresh for a message");
}
