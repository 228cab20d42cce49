#pragma once

#include <QString>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "core/di/provider_container.h"
#include "core/utils/latest_throttle.h"
#include "features/events/domain/app_event.h"
#include "features/events/presentation/live_events.h"

// Routes one stream's live events to the handlers the features registered (LiveEvents) and runs
// their resync steps after a gap in the stream. Each event beats its conversation's pulse first,
// then is read once and handed to every handler of its type; a handler that fails is logged and
// the others still run. An event too large to read whole reloads what it is about instead.
class AppEventDispatcher {
 public:
  AppEventDispatcher(ProviderContainer& container, std::shared_ptr<const LiveEvents> events);
  ~AppEventDispatcher();
  AppEventDispatcher(const AppEventDispatcher&) = delete;
  AppEventDispatcher& operator=(const AppEventDispatcher&) = delete;

  // Only a failure of the pulse's listeners reaches the caller.
  void dispatch(const AppEvent& event);
  // After a "ready" event: when the stream resumed or the service asks for it, runs every resync
  // step. The reloads they start are not awaited.
  void resync(bool resumed, bool resync);
  // Stops every throttle and forgets the data it held back.
  void dispose();

 private:
  using Data = std::shared_ptr<const void>;
  void run(const QString& type, const LiveEvents::Route::Handler& handler, const Data& data);
  // An event too large to read whole: its kind's reloads, or every resync step without them.
  void reloadTooLarge(const AppEvent& outline, const LiveEvents::Route* route);
  void logOnce(const QString& line);

  ProviderContainer& container_;
  std::shared_ptr<const LiveEvents> events_;
  std::set<QString> logged_;
  // Per throttled handler (its type and place among the type's handlers), one throttle per key.
  std::map<std::pair<QString, size_t>, std::map<QString, std::unique_ptr<LatestThrottle<Data>>>>
      throttles_;
};
