/*
 * Routes live events into conversation state that already exists. Lookups go through existing,
 * which creates nothing, so an event for a list or thread that is not alive is dropped. Updates
 * and deletions reach both the list and the thread through separate handlers, while message events
 * go to the thread alone. The one state created here is the open conversation's workspace, during
 * a resync.
 */
#include "features/conversations/presentation/providers/conversation_live_events.h"

#include "core/errors/detach.h"
#include "features/conversations/domain/conversation_events.h"
#include "features/conversations/presentation/providers/conversations_providers.h"
#include "features/conversations/presentation/providers/thread_provider.h"
#include "features/events/presentation/live_events.h"
#include "features/tasks/presentation/providers/browser_task_provider.h"
#include "features/workspace/presentation/providers/workspace_providers.h"

namespace {

// Keeps the event's own type, so the thread's apply overload is picked at compile time. An event
// with an empty id reaches no thread.
template <class Event>
void toThread(ProviderContainer& container, const QString& conversationId, const Event& event) {
  if (conversationId.isEmpty()) return;
  if (auto* thread = container.existing(threadProvider(conversationId))) thread->apply(event);
}

void resync(ProviderContainer& container, const StreamResync&) {
  if (auto* list = container.existing(conversationsProvider))
    detach(list->refresh(), "conversations refresh");
  auto* open = container.existing(openConversationIdProvider);
  const std::optional<QString> id = open ? open->state() : std::nullopt;
  // The list reload has already started by now. Without an open conversation there is nothing more
  // to reload, and threads that are alive but not open are left alone.
  if (!id) return;
  // Detached, so the thread reload runs alongside the list reload and resync returns without
  // waiting for either.
  if (auto* thread = container.existing(threadProvider(*id)))
    detach(thread->refresh(), "thread refresh");
  // Only a browser task that holds a snapshot is refreshed; the workspace load below covers a
  // conversation without one.
  if (auto* task = container.existing(browserTaskProvider(*id)); task && task->state())
    task->refreshSoon(true);
  // The workspace state is made for the open conversation: its load says whether a task runs.
  if (!id->isEmpty()) container.read(workspaceTaskProvider(*id))->load();
}

}  // namespace

void registerConversationEvents(LiveEvents& events) {
  events.on(conversationUpdatedEvent, [](ProviderContainer& c, const ConversationUpdated& e) {
    if (auto* list = c.existing(conversationsProvider)) list->upsert(e.conversation);
  });
  events.on(conversationUpdatedEvent, [](ProviderContainer& c, const ConversationUpdated& e) {
    toThread(c, e.conversation.id, e);
  });
  events.on(conversationDeletedEvent, [](ProviderContainer& c, const ConversationDeleted& e) {
    if (auto* list = c.existing(conversationsProvider)) list->remove(e.conversationId);
  });
  events.on(conversationDeletedEvent, [](ProviderContainer& c, const ConversationDeleted& e) {
    toThread(c, e.conversationId, e);
  });
  // Created and updated messages carry the same event type, so one handler serves both and the
  // thread treats them alike.
  const auto stored = [](ProviderContainer& c, const MessageStored& e) {
    toThread(c, e.conversationId, e);
  };
  events.on(messageCreatedEvent, stored);
  events.on(messageUpdatedEvent, stored);
  events.on(messageDeltaEvent,
            [](ProviderContainer& c, const MessageDelta& e) { toThread(c, e.conversationId, e); });
  events.onResync(&resync);
}
