#pragma once

#include <QString>
#include <optional>

#include "features/events/domain/live_event.h"
#include "records/conversation.h"
#include "records/message.h"

// The live events of conversations and their messages, each read once for every handler. Each
// names the conversation it goes to; an event that names none goes nowhere.

// "conversation.updated": the whole record, which goes to the conversation of its `id`.
struct ConversationUpdated {
  std::optional<QString> envelopeId;  // the envelope's conversation, when it names one
  Conversation conversation;
};

// "conversation.deleted": the envelope's conversation, else the data's `id` (empty when neither).
struct ConversationDeleted {
  QString conversationId;
};

// "message.created" and "message.updated": the stored copy of a message.
struct MessageStored {
  QString conversationId;  // the envelope's, else the data's
  Message message;
  // A created copy may trail the text that streamed ahead of it; an updated one never does.
  bool created = false;
};

// "message.delta": more streamed text of an assistant message.
struct MessageDelta {
  QString conversationId;  // the envelope's, else the data's
  QString messageId;
  QString delta;
  bool reset = false;  // the text starts over with this piece
};

extern const LiveEvent<ConversationUpdated> conversationUpdatedEvent;
extern const LiveEvent<ConversationDeleted> conversationDeletedEvent;
extern const LiveEvent<MessageStored> messageCreatedEvent;
extern const LiveEvent<MessageStored> messageUpdatedEvent;
extern const LiveEvent<MessageDelta> messageDeltaEvent;
