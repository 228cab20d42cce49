#pragma once

#include <QString>
#include <optional>

#include "core/utils/json_types.h"
#include "features/events/domain/live_event.h"
#include "records/browser_task.h"

// The live events of a conversation's browser task. Each goes to the conversation the envelope
// names; an event without one goes nowhere.

// "task.updated": the task under `task`, or only its `taskId`.
struct TaskUpdated {
  QString conversationId;
  std::optional<BrowserTask> task;  // when the data holds a task object
  std::optional<QString> taskId;

  static TaskUpdated fromData(const Json& data, QString conversationId = {});
};

// "task.step": one step of the task its `taskId` names.
struct TaskStepped {
  QString conversationId;
  std::optional<QString> taskId;
  TaskStep step;

  static TaskStepped fromData(const Json& data, QString conversationId = {});
};

extern const LiveEvent<TaskUpdated> taskUpdatedEvent;
extern const LiveEvent<TaskStepped> taskStepEvent;
