#pragma once

#include <QString>
#include <memory>

#include "core/di/provider_container.h"
#include "core/utils/json_types.h"

// What live events and the stream's resync ask of a conversation's workspace task state
// (WorkspaceTaskNotifier of workspaceTaskProvider).
class WorkspaceEventTarget {
 public:
  virtual ~WorkspaceEventTarget() = default;
  virtual void applyUpdated(const Json& data) = 0;
  virtual void applyStep(const Json& data) = 0;
  // Starts a load and returns.
  virtual void load() = 0;
};

// Reaches a conversation's workspace task state, creating it when missing (the events create
// it); nothing until the workspace feature binds its own.
class WorkspaceEventTargets {
 public:
  virtual ~WorkspaceEventTargets() = default;
  virtual WorkspaceEventTarget* workspace(ProviderContainer&,
                                          const QString& /*conversationId*/) const {
    return nullptr;
  }
};

inline const Provider<WorkspaceEventTargets> workspaceEventTargetsProvider([](Ref&) {
  return std::make_shared<WorkspaceEventTargets>();
});
