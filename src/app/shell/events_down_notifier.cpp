/*
 * Turns the live stream's status into a flag that goes true after 120 unbroken seconds of
 * connecting or reconnecting; any other status cancels the wait and clears the flag.
 */
#include "app/shell/events_down_notifier.h"

#include "core/di/core_providers.h"
#include "features/events/presentation/events_controller.h"

namespace {

bool trying(EventsStatus status) {
  return status == EventsStatus::connecting || status == EventsStatus::reconnecting;
}

}  // namespace

EventsDownNotifier::EventsDownNotifier(Ref& ref)
    : Notifier(false), clock_(ref.read(clockProvider)) {
  ref.onDispose([this] { timer_.cancel(); });
  ref.listen(eventsStatusProvider, [this](const EventsStatus& status) { update(status); });
  arm(ref.container().readState(eventsStatusProvider));
}

void EventsDownNotifier::arm(EventsStatus status) {
  // Connecting for 90 seconds and then reconnecting leaves the first timer running, as held_ is
  // set, so the flag still turns true at 120.
  if (!trying(status) || held_) return;
  held_ = true;
  timer_ = clock_->singleShot(kDownAfter, [this] { setState(true); });
}

void EventsDownNotifier::update(EventsStatus status) {
  if (trying(status)) {
    arm(status);
    return;
  }
  timer_.cancel();
  held_ = false;
  if (state()) setState(false);
}

const NotifierProvider<EventsDownNotifier> eventsDownProvider(
    [](Ref& ref) { return std::make_shared<EventsDownNotifier>(ref); }, Lifetime::whileWatched);
