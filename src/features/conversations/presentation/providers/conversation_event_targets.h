#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "core/utils/json.h"
#include "features/events/domain/app_event.h"

// What live events and the stream's resync ask of the conversations feature. ThreadNotifier and
// ConversationsNotifier implement these; ConversationEventTargets finds the ones alive.

class ThreadEventTarget {
 public:
  virtual ~ThreadEventTarget() = default;
  virtual void applyEvent(const AppEvent& event) = 0;
  // Starts a reload and returns; the thread handles its own failures.
  virtual void refresh() = 0;
};

class ConversationListEventTarget {
 public:
  virtual ~ConversationListEventTarget() = default;
  // Reads the record (Conversation::fromJson) and puts it into the list; throws when unreadable.
  virtual void upsert(const Json& conversation) = 0;
  virtual void remove(const QString& conversationId) = 0;
  virtual void refresh() = 0;
};

// Finds the feature's live state without creating any. Until the conversations feature binds
// its own, nothing is alive and events for it change nothing.
class ConversationEventTargets {
 public:
  virtual ~ConversationEventTargets() = default;
  // The conversation list (conversationsProvider) when it exists.
  virtual ConversationListEventTarget* list(ProviderContainer&) const { return nullptr; }
  // The thread of one conversation (threadProvider) when it exists.
  virtual ThreadEventTarget* thread(ProviderContainer&, const QString& /*conversationId*/) const {
    return nullptr;
  }
  // The conversation on screen (openConversationIdProvider).
  virtual std::optional<QString> openConversationId(ProviderContainer&) const {
    return std::nullopt;
  }
  // The id of a conversation record; the feature reads the whole record and may throw.
  virtual QString conversationIdOf(const Json& conversation) const {
    return readString(conversation, "id");
  }
};

inline const Provider<ConversationEventTargets> conversationEventTargetsProvider([](Ref&) {
  return std::make_shared<ConversationEventTargets>();
});
