/*
 * Turns raw app events into typed conversation and message events. Each constant at the end ties a
 * wire name to its reader. The readers of updates, stored messages and deltas answer none without
 * the conversation id they need, while the reader of deletions answers even with an empty one.
 */
#include "features/conversations/domain/conversation_events.h"

#include "core/utils/json.h"

namespace {

std::optional<ConversationUpdated> readUpdated(const AppEvent& event) {
  Conversation conversation = Conversation::fromJson(event.data);
  // A record without an id would become a row that leads nowhere.
  if (conversation.id.isEmpty()) return std::nullopt;
  return ConversationUpdated{event.conversationId, std::move(conversation)};
}

std::optional<ConversationDeleted> readDeleted(const AppEvent& event) {
  // The data's id is used only when the envelope's is absent; one that is present but empty is
  // kept.
  return ConversationDeleted{event.conversationId.value_or(readString(event.data, "id"))};
}

// The flag is a template parameter so that one body yields two plain functions to point the
// constants at.
template <bool created>
std::optional<MessageStored> readStored(const AppEvent& event) {
  const QString conversationId = event.subjectId.value_or(QString());
  if (conversationId.isEmpty()) return std::nullopt;
  return MessageStored{conversationId, Message::fromJson(event.data), created};
}

std::optional<MessageDelta> readDelta(const AppEvent& event) {
  const QString conversationId = event.subjectId.value_or(QString());
  if (conversationId.isEmpty()) return std::nullopt;
  return MessageDelta{conversationId, readString(event.data, "id"), readString(event.data, "delta"),
                      readBool(event.data, "reset")};
}

}  // namespace

const LiveEvent<ConversationUpdated> conversationUpdatedEvent{
    "conversation.updated", &readUpdated, "conversation.updated without a conversation id"};
const LiveEvent<ConversationDeleted> conversationDeletedEvent{"conversation.deleted", &readDeleted};
const LiveEvent<MessageStored> messageCreatedEvent{"message.created", &readStored<true>};
const LiveEvent<MessageStored> messageUpdatedEvent{"message.updated", &readStored<false>};
const LiveEvent<MessageDelta> messageDeltaEvent{"message.delta", &readDelta};
