#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "core/network/network_providers.h"
#include "features/workspace/domain/workspace_task.h"

// The client of the service's workspace-task endpoints.
class WorkspaceApi {
 public:
  explicit WorkspaceApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  // The conversation's newest workspace task, or none.
  QCoro::Task<std::optional<WorkspaceTask>> latest(QString conversationId);
  QCoro::Task<WorkspaceSnapshot> get(QString taskId);
  // The task as the service has it after the stop.
  QCoro::Task<WorkspaceTask> cancel(QString taskId);

  static QString pathOf(const QString& taskId);

 private:
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<WorkspaceApi> workspaceApiProvider;
