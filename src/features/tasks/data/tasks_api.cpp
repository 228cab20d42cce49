#include "features/tasks/data/tasks_api.h"

#include "core/network/url_encoding.h"

const Provider<TasksApi> tasksApiProvider([](Ref& ref) {
  return std::make_shared<TasksApi>(ref.watch(apiClientProvider));
});

QString TasksApi::pathOf(const QString& taskId) {
  return QStringLiteral("/v1/tasks/") + encodePathComponent(taskId);
}

QCoro::Task<> TasksApi::handback(QString taskId) {
  auto client = client_;
  co_await client->postJson(pathOf(taskId) + QStringLiteral("/handback"));
}
