/*
 * Keeps callbacks per conversation under increasing ids, so that an unsubscribe function removes
 * exactly its own entry.
 */
#include "features/events/presentation/event_pulse.h"

#include <algorithm>

std::function<void()> EventPulse::listen(const QString& conversationId, Callback callback) {
  const quint64 id = state_->nextId++;
  state_->listeners[conversationId].emplace_back(id, std::move(callback));
  // Holds the state weakly, so a leftover unsubscribe function does not keep it alive.
  return [weak = std::weak_ptr<State>(state_), conversationId, id] {
    auto state = weak.lock();
    if (!state) return;
    auto it = state->listeners.find(conversationId);
    if (it == state->listeners.end()) return;
    std::erase_if(it->second, [id](const auto& entry) { return entry.first == id; });
    // Dropping the empty list keeps hasListeners truthful.
    if (it->second.empty()) state->listeners.erase(it);
  };
}

void EventPulse::beat(const QString& conversationId) {
  auto it = state_->listeners.find(conversationId);
  if (it == state_->listeners.end()) return;
  // Copied because a callback may change or erase the list being walked.
  const auto callbacks = it->second;
  for (const auto& [id, callback] : callbacks) callback();
}

const Provider<EventPulse> eventPulseProvider([](Ref&) { return std::make_shared<EventPulse>(); });
