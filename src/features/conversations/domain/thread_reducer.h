#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

#include "features/conversations/domain/conversation_events.h"
#include "records/conversation.h"
#include "records/message.h"
#include "records/message_list.h"

// The pure rules by which a thread and the conversation list change. None changes what it is
// given: each answers a new list, or the very list it was given when nothing changes. `now` is
// the creation time of a message a streamed piece starts.
struct ThreadReducer {
  // The stored copy of a message: replaces the message with its id, else the bubble with its
  // client id, in place; else it goes last.
  static MessageList upsert(const MessageList& messages, const Message& message);
  // A live event of the thread's conversation; one of another conversation changes nothing.
  static MessageList applyEvent(const MessageList& messages, const MessageStored& event,
                                const QString& conversationId);
  static MessageList applyEvent(const MessageList& messages, const MessageDelta& event,
                                const QString& conversationId, const QDateTime& now);
  // A streamed piece of an assistant reply.
  static MessageList appendDelta(const MessageList& messages, const QString& conversationId,
                                 const QString& delta, const QString& messageId, bool reset,
                                 const QDateTime& now);
  // A fetched page merged into the thread, oldest first: what streamed ahead of the page and
  // bubbles still on their way are kept.
  static MessageList merge(const MessageList& current, const std::vector<Message>& page);
  // The thread without its older messages, keeping at least the newest `keep`; none when nothing
  // would go. The cut never passes a message the user still waits on (a bubble not stored yet, a
  // card still open, one named in `held`) and never parts messages of the same moment, so that
  // asking for what came before the oldest one kept brings back exactly what went.
  static std::optional<MessageList> withoutOlder(const MessageList& messages, qsizetype keep,
                                                 const QSet<QString>& held);

  static QList<Conversation> upsertConversation(const QList<Conversation>& conversations,
                                                const Conversation& conversation);
  static QList<Conversation> removeConversation(const QList<Conversation>& conversations,
                                                const QString& conversationId);
};
