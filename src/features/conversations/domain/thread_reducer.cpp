/*
 * Computes the next message thread or conversation list from stored copies, streamed pieces and
 * fetched pages, keeping no state of its own. Live events enter through applyEvent, which drops
 * those of other conversations and passes the rest to upsert or appendDelta; pages go through
 * merge. Streaming can outrun a stored copy, so created events and merge both keep the held text
 * when it merely continues the incoming one.
 */
#include "features/conversations/domain/thread_reducer.h"

#include <QSet>
#include <QTimeZone>
#include <algorithm>
#include <unordered_map>

#include "core/text/bounded_markdown.h"
#include "core/utils/json.h"

namespace {

// A text that streamed further than the copy that came after it.
bool ranAhead(const QString& held, const QString& incoming) {
  // Held "Hello wor" is ahead of "Hello"; "Hallo wor" is not, because it is a different text, and
  // equal texts are not ahead either.
  return held.size() > incoming.size() && held.startsWith(incoming);
}

}  // namespace

MessageList ThreadReducer::upsert(const MessageList& messages, const Message& message) {
  if (const qsizetype at = messages.indexOf(message.id); at >= 0)
    return messages.replaced(at, message);
  // Serves the first stored copy of a bubble, whose id is new to the thread while its client id is
  // known. Without it the message would show twice.
  if (message.clientId)
    if (const qsizetype at = messages.indexOfLocal(*message.clientId); at >= 0)
      return messages.replaced(at, message);
  return messages.appended(message);
}

MessageList ThreadReducer::applyEvent(const MessageList& messages, const MessageStored& event,
                                      const QString& conversationId) {
  if (event.conversationId != conversationId) return messages;
  const Message& incoming = event.message;
  // A message that names no conversation is accepted on the event's word; one that names another
  // is dropped.
  if (!incoming.conversationId.isEmpty() && incoming.conversationId != conversationId)
    return messages;
  // Updated copies skip this, so an update can shorten the held text.
  if (event.created)
    if (const Message* held = messages.find(incoming.id);
        held && ranAhead(held->text, incoming.text))
      return upsert(messages, incoming.withText(held->text));
  return upsert(messages, incoming);
}

MessageList ThreadReducer::applyEvent(const MessageList& messages, const MessageDelta& event,
                                      const QString& conversationId, const QDateTime& now) {
  if (event.conversationId != conversationId) return messages;
  return appendDelta(messages, conversationId, event.delta, event.messageId, event.reset, now);
}

MessageList ThreadReducer::appendDelta(const MessageList& messages, const QString& conversationId,
                                       const QString& delta, const QString& messageId, bool reset,
                                       const QDateTime& now) {
  // An empty piece still counts when it resets: it clears the text.
  if (messageId.isEmpty() || (delta.isEmpty() && !reset)) return messages;
  const qsizetype at = messages.indexOf(messageId);
  // The first piece creates the message under its final id, so the stored copy later finds it by
  // id and replaces it in place.
  if (at < 0) {
    Message started;
    started.id = messageId;
    started.conversationId = conversationId;
    started.role = MessageRole::assistant;
    started.text = cutToLength(delta, kMaxMessageLength);
    started.createdAt = now.toUTC();
    return messages.appended(std::move(started));
  }
  const Message& held = messages.at(at);
  if (reset) return messages.replaced(at, held.withText(cutToLength(delta, kMaxMessageLength)));
  // A reply stops growing at the longest message the service sends; what streams past it is
  // dropped, and the thread stays the very same list.
  if (held.text.size() >= kMaxMessageLength) return messages;
  // One character more than fits, so that a cut never parts the halves of a character.
  const QStringView fitting = QStringView(delta).left(kMaxMessageLength - held.text.size() + 1);
  // With room for 10 characters, at most 11 of the piece are copied before the final cut, however
  // long the piece is.
  QString text;
  text.reserve(held.text.size() + fitting.size());
  text.append(held.text).append(fitting);
  return messages.replaced(at, held.withText(cutToLength(text, kMaxMessageLength)));
}

MessageList ThreadReducer::merge(const MessageList& current, const std::vector<Message>& page) {
  // The pointers lead into `current`, which must outlive the map and stay unchanged while it is
  // used.
  std::unordered_map<QString, const Message*> byId;
  byId.reserve(size_t(current.size()));
  for (const Message& m : current) byId[m.id] = &m;  // a repeated id: the later one counts

  std::vector<Message> merged;
  merged.reserve(page.size() + size_t(current.size()));
  QSet<QString> onPage;
  QSet<QString> storedClientIds;
  for (const Message& fetched : page) {
    onPage.insert(fetched.id);
    if (fetched.clientId) storedClientIds.insert(*fetched.clientId);
    const auto held = byId.find(fetched.id);
    if (held != byId.end() && ranAhead(held->second->text, fetched.text))
      merged.push_back(fetched.withText(held->second->text));
    else
      merged.push_back(fetched);
  }
  // Second pass: adds what the page did not bring, so messages outside the page's range stay in
  // the thread.
  for (const Message& m : current) {
    if (onPage.contains(m.id)) continue;
    // A bubble whose stored copy has arrived goes.
    if (m.isLocal() && m.clientId && storedClientIds.contains(*m.clientId)) continue;
    merged.push_back(m);
  }
  // Stable, so messages of the same moment keep the order they were added in: the page's first,
  // then the held ones.
  std::stable_sort(merged.begin(), merged.end(),
                   [](const Message& a, const Message& b) { return a.createdAt < b.createdAt; });
  return MessageList(std::move(merged));
}

std::optional<MessageList> ThreadReducer::withoutOlder(const MessageList& messages, qsizetype keep,
                                                       const QSet<QString>& held) {
  // The number of messages to drop from the front: 50 messages with `keep` 30 give 20. A negative
  // `keep` counts as 0.
  qsizetype cut = messages.size() - std::max<qsizetype>(keep, 0);
  if (cut <= 0) return std::nullopt;
  const auto waitedOn = [&](const Message& m) {
    return m.isLocal() || held.contains(m.id) ||
           (m.role == MessageRole::card && m.card && m.card->status == CardStatus::pending);
  };
  // The first waited-on message within the cut becomes the new cut: if it stands at index 5, only
  // the 5 before it can go.
  std::vector<Message> all = messages.toVector();
  if (const auto first = std::find_if(all.begin(), all.begin() + cut, waitedOn);
      first != all.begin() + cut)
    cut = first - all.begin();
  // The next page asks for what came before the oldest stored message kept.
  while (cut > 0) {
    // Looked up again on each round, because moving the cut back can bring an older stored message
    // into the kept part. If only bubbles are kept, the cut moves back until a stored one is among
    // them.
    const auto oldestStored =
        std::find_if(all.begin() + cut, all.end(), [](const Message& m) { return !m.isLocal(); });
    // Times 10:00, 10:01, 10:01, 10:02 with `keep` 2 start at cut 2, between the equal times; the
    // cut moves to 1 and three messages stay.
    if (oldestStored != all.end() && all[size_t(cut - 1)].createdAt < oldestStored->createdAt)
      break;
    --cut;
  }
  if (cut == 0) return std::nullopt;
  all.erase(all.begin(), all.begin() + cut);
  return MessageList(std::move(all));
}

QList<Conversation> ThreadReducer::upsertConversation(const QList<Conversation>& conversations,
                                                      const Conversation& conversation) {
  // Rebuilt without the old entry, then sorted, so a changed conversation moves to the place of
  // its new date. On equal dates it goes after those already held.
  QList<Conversation> next;
  next.reserve(conversations.size() + 1);
  for (const Conversation& held : conversations)
    if (held.id != conversation.id) next.append(held);
  next.append(conversation);
  std::stable_sort(next.begin(), next.end(), [](const Conversation& a, const Conversation& b) {
    return a.updatedAt > b.updatedAt;
  });
  return next;
}

QList<Conversation> ThreadReducer::removeConversation(const QList<Conversation>& conversations,
                                                      const QString& conversationId) {
  QList<Conversation> next = conversations;
  next.removeIf([&](const Conversation& c) { return c.id == conversationId; });
  return next;
}
