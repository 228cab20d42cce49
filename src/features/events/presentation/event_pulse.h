#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/di/provider_container.h"

// A per-conversation beat on every live event of that conversation: the thread's stall watchdog
// listens to tell that the service is still at work.
class EventPulse {
 public:
  using Callback = std::function<void()>;

  EventPulse() : state_(std::make_shared<State>()) {}

  // Returns the unsubscribe function; it may be called any number of times, also after the
  // pulse is gone.
  std::function<void()> listen(const QString& conversationId, Callback callback);
  // Calls each callback of the conversation once, in the order they were added. A callback may
  // unsubscribe itself or others during the beat without changing who is called in it.
  void beat(const QString& conversationId);

  bool hasListeners(const QString& conversationId) const {
    return state_->listeners.count(conversationId) > 0;
  }

 private:
  struct State {
    quint64 nextId = 0;
    // A conversation is here only while it has callbacks.
    std::map<QString, std::vector<std::pair<quint64, Callback>>> listeners;
  };
  std::shared_ptr<State> state_;
};

extern const Provider<EventPulse> eventPulseProvider;
