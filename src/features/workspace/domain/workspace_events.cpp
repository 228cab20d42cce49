/*
 * Decodes the two live workspace events and ties each event name to its reader. A reader first
 * settles which conversation the event belongs to and returns nothing when there is none; only
 * then does fromData pick out the nested object. A missing task or step object does not drop the
 * event: it arrives with that optional empty, and the receiver has to check it.
 */
#include "features/workspace/domain/workspace_events.h"

#include "core/utils/json.h"

namespace {

const Json* objectAt(const Json& data, const char* key) {
  if (!data.is_object()) return nullptr;
  const auto it = data.find(key);
  return it != data.end() && it->is_object() ? &*it : nullptr;
}

std::optional<WorkspaceUpdated> readUpdated(const AppEvent& event) {
  std::optional<QString> id = event.conversationId;
  // The task's own id is tried only when the envelope has none. An envelope id that is present but
  // empty is not replaced, and the event is dropped.
  if (!id)
    if (const Json* task = objectAt(event.data, "task"))
      id = readStringOrNull(*task, "conversationId");
  if (!id || id->isEmpty()) return std::nullopt;
  return WorkspaceUpdated::fromData(event.data, *id);
}

std::optional<WorkspaceStepped> readStep(const AppEvent& event) {
  if (!event.conversationId || event.conversationId->isEmpty()) return std::nullopt;
  return WorkspaceStepped::fromData(event.data, *event.conversationId);
}

}  // namespace

WorkspaceUpdated WorkspaceUpdated::fromData(const Json& data, QString conversationId) {
  WorkspaceUpdated updated{std::move(conversationId), std::nullopt};
  if (const Json* task = objectAt(data, "task")) updated.task = WorkspaceTask::fromJson(*task);
  return updated;
}

WorkspaceStepped WorkspaceStepped::fromData(const Json& data, QString conversationId) {
  WorkspaceStepped stepped{std::move(conversationId), readString(data, "taskId"), std::nullopt};
  if (const Json* step = objectAt(data, "step")) stepped.step = WorkspaceStep::fromJson(*step);
  return stepped;
}

const LiveEvent<WorkspaceUpdated> workspaceUpdatedEvent{"workspace.updated", &readUpdated};
const LiveEvent<WorkspaceStepped> workspaceStepEvent{"workspace.step", &readStep};
