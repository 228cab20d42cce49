#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/utils/json.h"
#include "features/events/presentation/app_event_dispatcher.h"
#include "features/events/presentation/live_events.h"

// Live events as a stream hands them over: through a dispatcher of its own, over the
// registrations it is given, to the state the container holds.
class LiveEventFeed {
 public:
  LiveEventFeed(ProviderContainer& container, const std::function<void(LiveEvents&)>& registrations)
      : events_(filled(registrations)), dispatcher_(container, events_) {}
  LiveEventFeed(ProviderContainer& container, std::shared_ptr<LiveEvents> events)
      : events_(std::move(events)), dispatcher_(container, events_) {}

  void deliver(const AppEvent& event) { dispatcher_.dispatch(event); }
  // One envelope as the service sends it.
  void deliver(const std::string& type, Json data, std::optional<std::string> conversation) {
    Json envelope{{"seq", 1}, {"type", type}, {"data", std::move(data)}};
    if (conversation) envelope["conversationId"] = *conversation;
    deliver(AppEvent::fromJson(std::move(envelope)));
  }
  AppEventDispatcher& dispatcher() { return dispatcher_; }

 private:
  static std::shared_ptr<LiveEvents> filled(const std::function<void(LiveEvents&)>& registrations) {
    auto events = std::make_shared<LiveEvents>();
    registrations(*events);
    return events;
  }

  std::shared_ptr<LiveEvents> events_;
  AppEventDispatcher dispatcher_;
};
