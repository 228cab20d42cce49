#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

#include "core/utils/json_types.h"
#include "records/payment_request.h"

// The service's status of a browser task; an unknown or missing value reads as `running`.
enum class TaskStatus {
  queued,
  running,
  waitingUser,
  waitingApproval,
  done,
  failed,
  cancelled,
  interrupted
};

QString taskStatusWire(TaskStatus status);
TaskStatus parseTaskStatus(const std::optional<QString>& wire);

// How a run is shown. Only the browse run produces `stopping` (a stop the user asked for is on its
// way); a task's own status gives every other value.
enum class BrowseState { working, waiting, stopping, done, failed, noReply, stopped };

QString browseStateLabel(BrowseState state);
// working, waiting and stopping: the run goes on.
bool isActive(BrowseState state);
// done, failed, noReply and stopped: the run is over.
inline bool isOver(BrowseState state) { return !isActive(state); }

// One job the assistant runs in its remote browser for a conversation.
struct BrowserTask {
  QString id;
  std::optional<QString> conversationId;
  QString goal;
  std::optional<QString> startUrl;
  bool keepSignIn = false;
  TaskStatus status = TaskStatus::running;
  std::optional<QString> outcome;  // the client acts on "payment_handover" and "no_answer"
  qint64 steps = 0;
  std::chrono::milliseconds elapsed{0};
  std::optional<QString> finalUrl;
  std::optional<QString> summary;         // under `result`
  std::optional<QString> amount;          // under `result`
  std::optional<PaymentRequest> payment;  // under `result`
  std::optional<QString> error;
  std::optional<QString> question;  // under `pending`, as are the next three
  std::optional<QString> cardId;
  std::optional<QString> kind;
  std::optional<QString> secret;
  QDateTime createdAt;  // the epoch when missing or unreadable

  // Never fails: every field falls back as the service's format allows.
  static BrowserTask fromJson(const Json& json);

  BrowseState state() const;
  // The task stopped where only the user can pay.
  bool atPayment() const;

  // Compares what the client shows of a task: conversationId, startUrl, keepSignIn, amount,
  // question and createdAt take no part, so a task that differs only there counts as unchanged.
  bool operator==(const BrowserTask& other) const;
};

// One browser action of a task, usually with its screenshot.
struct TaskStep {
  qint64 step = 0;
  std::optional<QString> action;  // "click", "type", …, possibly with "_e" and an element number
  std::optional<QString> target;
  std::optional<QString> detail;
  std::optional<QString> outcome;
  std::optional<QString> error;  // non-empty when the step failed
  std::optional<QString> url;
  std::optional<QString> frameId;
  std::optional<QDateTime> at;
  std::optional<QString> narration;

  static TaskStep fromJson(const Json& json);

  // detail, outcome and at take no part.
  bool operator==(const TaskStep& other) const;
};

// A task and its steps, in the order sent or, once merged, by step number.
struct TaskSnapshot {
  BrowserTask task;
  QList<TaskStep> steps;

  // The last step with a non-empty frame id, or none.
  std::optional<TaskStep> lastFramed() const;
  // The larger of the task's count and the highest step number held.
  qint64 stepsTaken() const;

  bool operator==(const TaskSnapshot&) const = default;
};

size_t qHash(const BrowserTask& task, size_t seed = 0);
size_t qHash(const TaskStep& step, size_t seed = 0);
