#pragma once

#include <QString>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "core/di/provider_container.h"
#include "core/utils/latest_throttle.h"
#include "features/events/domain/app_event.h"
#include "features/events/presentation/event_targets.h"

// Routes live events into the state of the features they concern, touching only state that is
// alive, and reloads that state after a gap in the stream.
class AppEventDispatcher {
 public:
  // A conversation's frames reach its frame state at most this often.
  static constexpr std::chrono::milliseconds kFrameInterval{500};

  // ref: the reference of the stream's provider, through which features are found.
  explicit AppEventDispatcher(Ref& ref);
  AppEventDispatcher(const AppEventDispatcher&) = delete;
  AppEventDispatcher& operator=(const AppEventDispatcher&) = delete;

  // Failures of a target reach the caller.
  void dispatch(const AppEvent& event);
  // After a "ready" event: reloads what may have missed events. The reloads are not awaited.
  void resync(bool resumed, bool resync);
  // Stops every frame throttle and forgets its waiting frame.
  void dispose();

 private:
  void toThread(const std::optional<QString>& conversationId, const AppEvent& event);
  void toFrames(const QString& conversationId, const Json& data);
  // Whether the feature the event needs is built in; says so once per type when it is not.
  template <class F>
  bool routed(const F& lookup, const AppEvent& event);

  Ref& ref_;
  std::shared_ptr<const EventTargets> targets_;
  std::set<AppEventType> unrouted_;
  bool unreadConversationLogged_ = false;
  std::map<QString, std::unique_ptr<LatestThrottle<Json>>> frameThrottles_;
};
