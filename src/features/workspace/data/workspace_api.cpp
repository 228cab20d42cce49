/*
 * Turns replies of the workspace-task endpoints into domain values: a conversation's newest task,
 * one task with its steps, or a task after its cancel. Each coroutine awaits the client's JSON and
 * hands the `task` or `steps` part to the fromJson readers. Nothing is caught here, so what the
 * client throws reaches whoever awaits the call.
 */
#include "features/workspace/data/workspace_api.h"

#include "core/network/url_encoding.h"
#include "core/utils/json.h"

const Provider<WorkspaceApi> workspaceApiProvider([](Ref& ref) {
  return std::make_shared<WorkspaceApi>(ref.watch(apiClientProvider));
});

namespace {

const Json& memberOf(const Json& object, const char* key) {
  // Static, so the reference returned for a missing key outlives the call; a found member lives
  // only as long as `object`.
  static const Json none;
  const auto it = object.find(key);
  return it == object.end() ? none : *it;
}

}  // namespace

QString WorkspaceApi::pathOf(const QString& taskId) {
  return QStringLiteral("/v1/workspace/tasks/") + encodePathComponent(taskId);
}

QCoro::Task<std::optional<WorkspaceTask>> WorkspaceApi::latest(QString conversationId) {
  // The local copy keeps the client alive across the await, even if this WorkspaceApi is destroyed
  // meanwhile.
  auto client = client_;
  // Built before the await: GCC 12 cannot keep an initializer list's array in a coroutine frame.
  Query query;
  query.insert(QStringLiteral("conversationId"), conversationId);
  const Json reply = co_await client->getJson(QStringLiteral("/v1/workspace/tasks"), query);
  if (!reply.is_object()) co_return std::nullopt;
  const std::vector<Json> tasks = asJsonList(memberOf(reply, "tasks"));
  if (tasks.empty()) co_return std::nullopt;
  // The first entry counts as the newest; nothing is sorted here, so this rests on the service's
  // order.
  co_return WorkspaceTask::fromJson(tasks.front());
}

QCoro::Task<WorkspaceSnapshot> WorkspaceApi::get(QString taskId) {
  auto client = client_;
  const Json reply = co_await client->getJson(pathOf(taskId));
  const Json& object = asJson(reply);
  const WorkspaceTask task = WorkspaceTask::fromJson(asJson(memberOf(object, "task")));
  QList<WorkspaceStep> steps;
  for (const Json& step : asJsonList(memberOf(object, "steps")))
    steps.append(WorkspaceStep::fromJson(step));
  co_return WorkspaceSnapshot::fetched(task, std::move(steps));
}

QCoro::Task<WorkspaceTask> WorkspaceApi::cancel(QString taskId) {
  auto client = client_;
  const Json reply = co_await client->postJson(pathOf(taskId) + QStringLiteral("/cancel"));
  co_return WorkspaceTask::fromJson(memberOf(asJson(reply), "task"));
}
