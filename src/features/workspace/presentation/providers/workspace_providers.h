#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "core/utils/lifetime_guard.h"
#include "features/workspace/domain/workspace_events.h"
#include "features/workspace/domain/workspace_task.h"

// A conversation's workspace task as the client knows it. It only moves forward: a task that
// started earlier never replaces the one held, steps add up by number, and a fetch or load that a
// live event overtook keeps the event's data.
class WorkspaceTaskNotifier : public Notifier<std::optional<WorkspaceSnapshot>> {
 public:
  WorkspaceTaskNotifier(Ref& ref, QString conversationId);

  void applyUpdated(const WorkspaceUpdated& event);
  void applyStep(const WorkspaceStepped& event);
  // Starts loadNewest and returns.
  void load();

  // The conversation's newest task; dropped while one runs, and for good once the service said
  // the conversation is gone.
  QCoro::Task<> loadNewest();
  // One task with its steps; dropped while one runs.
  QCoro::Task<> refresh(QString taskId);
  // Stops a live task; failures reach the caller.
  QCoro::Task<> cancel();

 private:
  // A candidate replaces the held task unless both have a start and it started earlier.
  static bool isNewer(const WorkspaceTask& candidate, const WorkspaceTask& held);

  Ref& ref_;
  QString conversationId_;
  bool refreshing_ = false;
  bool loading_ = false;
  bool gone_ = false;
  qint64 updates_ = 0;
  LifetimeGuard guard_;  // last: late work checks it first
};

// Keyed by conversation id; lives as long as the container.
extern const NotifierFamily<WorkspaceTaskNotifier, QString> workspaceTaskProvider;

class LiveEvents;
// The live events create a conversation's workspace state when they need it.
void registerWorkspaceEvents(LiveEvents& events);
