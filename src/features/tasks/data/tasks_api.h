#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>

#include "core/network/network_providers.h"

// The client of the service's browser-task endpoints.
class TasksApi {
 public:
  explicit TasksApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  // Gives the remote browser back to the assistant after the user drove it. Sent once.
  QCoro::Task<> handback(QString taskId);

  // "/v1/tasks/" and the id as one encoded path segment.
  static QString pathOf(const QString& taskId);

 private:
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<TasksApi> tasksApiProvider;
