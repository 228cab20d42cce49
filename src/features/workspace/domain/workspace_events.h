#pragma once

#include <QString>
#include <optional>

#include "core/utils/json_types.h"
#include "features/events/domain/live_event.h"
#include "features/workspace/domain/workspace_task.h"

// The live events of a conversation's workspace task.

// "workspace.updated": the task under `task`. It goes to the envelope's conversation, else the
// task's own; without either it goes nowhere.
struct WorkspaceUpdated {
  QString conversationId;
  std::optional<WorkspaceTask> task;  // when the data holds a task object

  static WorkspaceUpdated fromData(const Json& data, QString conversationId = {});
};

// "workspace.step": the step under `step` of the task its `taskId` names. It goes to the
// envelope's conversation; without one it goes nowhere.
struct WorkspaceStepped {
  QString conversationId;
  QString taskId;
  std::optional<WorkspaceStep> step;  // when the data holds a step object

  static WorkspaceStepped fromData(const Json& data, QString conversationId = {});
};

extern const LiveEvent<WorkspaceUpdated> workspaceUpdatedEvent;
extern const LiveEvent<WorkspaceStepped> workspaceStepEvent;
