/*
 * Turns raw app events into typed task events. Each LiveEvent at the end pairs an event name with
 * its reader, which yields nothing unless the event names a conversation and otherwise passes the
 * data to fromData.
 */
#include "features/tasks/domain/task_events.h"

#include "core/utils/json.h"

namespace {

bool namesConversation(const AppEvent& event) {
  return event.conversationId && !event.conversationId->isEmpty();
}

std::optional<TaskUpdated> readUpdated(const AppEvent& event) {
  if (!namesConversation(event)) return std::nullopt;
  return TaskUpdated::fromData(event.data, *event.conversationId);
}

std::optional<TaskStepped> readStep(const AppEvent& event) {
  if (!namesConversation(event)) return std::nullopt;
  return TaskStepped::fromData(event.data, *event.conversationId);
}

}  // namespace

TaskUpdated TaskUpdated::fromData(const Json& data, QString conversationId) {
  TaskUpdated updated{std::move(conversationId), std::nullopt, readStringOrNull(data, "taskId")};
  // A "task" that is missing, null or not an object leaves the field empty, which tells receivers
  // that only the id is known.
  if (data.is_object())
    if (const auto task = data.find("task"); task != data.end() && task->is_object())
      updated.task = BrowserTask::fromJson(*task);
  return updated;
}

// The step's own fields sit beside "taskId" in the same object, so the whole data is parsed as the
// step.
TaskStepped TaskStepped::fromData(const Json& data, QString conversationId) {
  return TaskStepped{std::move(conversationId), readStringOrNull(data, "taskId"),
                     TaskStep::fromJson(data)};
}

const LiveEvent<TaskUpdated> taskUpdatedEvent{"task.updated", &readUpdated};
const LiveEvent<TaskStepped> taskStepEvent{"task.step", &readStep};
