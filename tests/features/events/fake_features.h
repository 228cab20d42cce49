#pragma once

#include <memory>
#include <string>
#include <vector>

#include "features/conversations/domain/conversation_events.h"
#include "features/events/presentation/live_events.h"
#include "features/events/presentation/notice_provider.h"
#include "features/tasks/domain/task_events.h"
#include "features/workspace/domain/workspace_events.h"

// The features' own kinds of live event with handlers that only record what they receive: each
// call lands in one log, in order, as "<type>:<conversation>", and each resync as "resync" with
// its flags ("resync:resumed", "resync:resync", "resync:resumed:resync").
class FakeFeatures {
 public:
  std::vector<std::string> log;

  void registerAll(LiveEvents& events) {
    record(events, conversationUpdatedEvent,
           [](const ConversationUpdated& e) { return e.conversation.id; });
    record(events, conversationDeletedEvent,
           [](const ConversationDeleted& e) { return e.conversationId; });
    const auto stored = [](const MessageStored& e) { return e.conversationId; };
    record(events, messageCreatedEvent, stored);
    record(events, messageUpdatedEvent, stored);
    record(events, messageDeltaEvent, [](const MessageDelta& e) { return e.conversationId; });
    record(events, taskUpdatedEvent, [](const TaskUpdated& e) { return e.conversationId; });
    record(events, taskStepEvent, [](const TaskStepped& e) { return e.conversationId; });
    record(events, workspaceUpdatedEvent,
           [](const WorkspaceUpdated& e) { return e.conversationId; });
    record(events, workspaceStepEvent, [](const WorkspaceStepped& e) { return e.conversationId; });
    events.onResync([this](ProviderContainer&, const StreamResync& r) {
      log.push_back(std::string("resync") + (r.resumed ? ":resumed" : "") +
                    (r.resync ? ":resync" : ""));
    });
  }

  // Every feature's kinds with recording handlers, and the real notices.
  std::shared_ptr<LiveEvents> events() {
    auto events = std::make_shared<LiveEvents>();
    registerAll(*events);
    registerNoticeEvents(*events);
    return events;
  }

 private:
  template <class T, class Id>
  void record(LiveEvents& events, const LiveEvent<T>& kind, Id idOf) {
    events.on(kind, [this, type = std::string(kind.type), idOf](ProviderContainer&, const T& e) {
      log.push_back(type + ":" + idOf(e).toStdString());
    });
  }
};
