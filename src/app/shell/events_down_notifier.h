#pragma once

#include <chrono>
#include <memory>

#include "core/di/provider_container.h"
#include "core/utils/clock.h"
#include "features/events/data/events_connection.h"

// True once the live stream has been trying to connect for two minutes without a break: a
// stream that comes back within that time never troubles the user.
class EventsDownNotifier final : public Notifier<bool> {
  Q_OBJECT
 public:
  static constexpr std::chrono::seconds kDownAfter{120};

  explicit EventsDownNotifier(Ref& ref);

  // Whether a timer is held (running, or fired and waiting for the stream to settle).
  bool timerHeld() const { return held_; }

 private:
  void arm(EventsStatus status);
  void update(EventsStatus status);

  std::shared_ptr<Clock> clock_;
  TimerHandle timer_;
  // A fired timer stays held until the stream connects or stops, so a stream that keeps
  // retrying never starts a second wait.
  bool held_ = false;
};

extern const NotifierProvider<EventsDownNotifier> eventsDownProvider;
