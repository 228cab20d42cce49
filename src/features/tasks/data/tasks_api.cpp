/*
 * Wraps the browser-task endpoints: each coroutine sends one request through the shared ApiClient,
 * and start, latest and get turn the JSON reply into records. Arguments are taken by value, so
 * they live in the coroutine frame while the request is under way. Nothing is caught here, so a
 * failed request or an unreadable reply reaches the caller as an exception.
 */
#include "features/tasks/data/tasks_api.h"

#include "core/network/url_encoding.h"
#include "core/utils/json.h"

const Provider<TasksApi> tasksApiProvider([](Ref& ref) {
  return std::make_shared<TasksApi>(ref.watch(apiClientProvider));
});

QString TasksApi::pathOf(const QString& taskId) {
  return QStringLiteral("/v1/tasks/") + encodePathComponent(taskId);
}

Json TasksApi::startBody(const QString& goal, const QString& startUrl,
                         const QMap<QString, QString>& details, const std::optional<Json>& login) {
  Json body = Json::object();
  body["goal"] = toStd(goal);
  body["startUrl"] = toStd(startUrl);
  body["constraints"] = kSignInConstraints;
  if (!details.isEmpty()) {
    Json fields = Json::object();
    // QMap iterates in key order, so the labels are added sorted, not in the order the user filled
    // them in.
    for (auto it = details.cbegin(); it != details.cend(); ++it)
      fields[toStd(it.key())] = toStd(it.value());
    body["details"] = std::move(fields);
  }
  body["maxSteps"] = kMaxSteps;
  body["maxSeconds"] = kMaxSeconds;
  body["keepSignIn"] = true;
  if (login) body["login"] = *login;
  return body;
}

QCoro::Task<BrowserTask> TasksApi::start(QString goal, QString startUrl,
                                         QMap<QString, QString> details,
                                         std::optional<Json> login) {
  // The copy in the coroutine frame keeps the client alive across the await even if this TasksApi
  // is destroyed meanwhile. The other calls do the same.
  auto client = client_;
  const Json reply = co_await client->postJson(QStringLiteral("/v1/tasks"),
                                               startBody(goal, startUrl, details, login));
  const Json& object = asJson(reply);
  // Operator[] on a const object must not meet a missing key, so contains is asked first; a reply
  // without "task" passes a null Json on.
  co_return BrowserTask::fromJson(asJson(object.contains("task") ? object["task"] : Json()));
}

QCoro::Task<std::optional<BrowserTask>> TasksApi::latest(QString conversationId) {
  auto client = client_;
  // Built before the await: GCC 12 cannot keep an initializer list's array in a coroutine frame.
  Query query;
  query.insert(QStringLiteral("conversationId"), conversationId);
  query.insert(QStringLiteral("limit"), QStringLiteral("1"));
  const QString path = QStringLiteral("/v1/tasks");
  Json reply = co_await client->getJson(path, query);
  const std::vector<Json> items = itemsOf(std::move(reply));
  // An empty list is a normal answer, not an error. Otherwise the first item counts as the newest,
  // which relies on the service listing newest first.
  if (items.empty()) co_return std::nullopt;
  co_return BrowserTask::fromJson(items.front());
}

QCoro::Task<TaskSnapshot> TasksApi::get(QString taskId) {
  auto client = client_;
  const Json reply = co_await client->getJson(pathOf(taskId));
  const Json& object = asJson(reply);
  TaskSnapshot snapshot;
  snapshot.task = BrowserTask::fromJson(asJson(object.contains("task") ? object["task"] : Json()));
  // A reply without "steps" still gives a snapshot, with an empty list; otherwise the steps keep
  // the reply's order.
  if (const auto steps = object.find("steps"); steps != object.end())
    for (const Json& step : asJsonList(*steps)) snapshot.steps.append(TaskStep::fromJson(step));
  co_return snapshot;
}

QCoro::Task<> TasksApi::input(QString taskId, Json body) {
  auto client = client_;
  co_await client->postJson(pathOf(taskId) + QStringLiteral("/input"), std::move(body));
}

QCoro::Task<> TasksApi::tap(QString taskId, double x, double y) {
  auto client = client_;
  // The fractions go out as given, without clamping: the point halfway across and a quarter down
  // is sent as x 0.5 and y 0.25.
  Json body = Json::object();
  body["x"] = x;
  body["y"] = y;
  co_await client->postJson(pathOf(taskId) + QStringLiteral("/tap"), std::move(body));
}

QCoro::Task<> TasksApi::cancel(QString taskId) {
  auto client = client_;
  co_await client->postJson(pathOf(taskId) + QStringLiteral("/cancel"));
}

QCoro::Task<> TasksApi::handback(QString taskId) {
  auto client = client_;
  co_await client->postJson(pathOf(taskId) + QStringLiteral("/handback"));
}

QCoro::Task<> TasksApi::signIn(QString taskId, QString method, std::optional<QString> phone) {
  auto client = client_;
  // The double braces make an object with one key, not an array. Without a phone the "phone" key
  // is left out rather than sent as null.
  Json body{{"method", toStd(method)}};
  if (phone) body["phone"] = toStd(*phone);
  co_await client->postJson(pathOf(taskId) + QStringLiteral("/sign-in"), std::move(body));
}
