#pragma once

#include <qcoro/qcorotask.h>

#include <QMap>
#include <QString>
#include <memory>
#include <optional>

#include "core/network/network_providers.h"
#include "records/browser_task.h"

// The client of the service's browser-task endpoints.
class TasksApi {
 public:
  explicit TasksApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  // Starts a sign-in task in the remote browser. details: labels mapped to what the user typed,
  // sent only when not empty; login: sent only when given.
  QCoro::Task<BrowserTask> start(QString goal, QString startUrl, QMap<QString, QString> details,
                                 std::optional<Json> login);
  // The conversation's newest task, or none.
  QCoro::Task<std::optional<BrowserTask>> latest(QString conversationId);
  QCoro::Task<TaskSnapshot> get(QString taskId);
  // Input during a take-over; body holds `kind` and its keys.
  QCoro::Task<> input(QString taskId, Json body);
  // A tap at (x, y), fractions of the shown frame's width and height.
  QCoro::Task<> tap(QString taskId, double x, double y);
  QCoro::Task<> cancel(QString taskId);
  // Gives the remote browser back to the assistant after the user drove it. Sent once.
  QCoro::Task<> handback(QString taskId);
  QCoro::Task<> signIn(QString taskId, QString method, std::optional<QString> phone);

  // "/v1/tasks/" and the id as one encoded path segment.
  static QString pathOf(const QString& taskId);
  // The body `start` sends, keys in the service's order.
  static Json startBody(const QString& goal, const QString& startUrl,
                        const QMap<QString, QString>& details, const std::optional<Json>& login);

  // A sign-in task ends at the signed-in account and touches nothing else there.
  static constexpr auto kSignInConstraints =
      "Only log in. Once the account is signed in the job is finished: leave the cart, bookings, "
      "orders and the account's settings as they are, and keep to the existing account rather "
      "than making a new one.";
  static constexpr int kMaxSteps = 100;
  static constexpr int kMaxSeconds = 300;

 private:
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<TasksApi> tasksApiProvider;
