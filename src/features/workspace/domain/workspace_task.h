#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/utils/json_types.h"

// The service's status of a workspace task; an unknown or missing value reads as `running`.
enum class WorkspaceStatus { queued, running, waitingUser, done, failed, cancelled, interrupted };

QString workspaceStatusWire(WorkspaceStatus status);
WorkspaceStatus parseWorkspaceStatus(const std::optional<QString>& wire);

// A piece of work the service runs for one conversation.
struct WorkspaceTask {
  QString id;
  WorkspaceStatus status = WorkspaceStatus::running;
  QString conversationId;
  QString goal;
  std::optional<QString> outcome;
  qint64 steps = 0;
  std::optional<QString> narration;
  std::optional<QDateTime> startedAt;
  std::optional<QDateTime> endedAt;
  QStringList outMediaIds;

  static WorkspaceTask fromJson(const Json& json);
  // Queued, running or waiting for the user, and not ended.
  bool isLive() const;

  bool operator==(const WorkspaceTask&) const = default;
};

struct WorkspaceStep {
  qint64 step = 0;
  QString narration;
  QString status;  // as sent
  std::optional<QDateTime> at;

  static WorkspaceStep fromJson(const Json& json);
  bool operator==(const WorkspaceStep&) const = default;
};

// The steps of both lists by number, ascending; the second list's step wins a shared number.
QList<WorkspaceStep> mergeSteps(const QList<WorkspaceStep>& first,
                                const QList<WorkspaceStep>& second);

// What the client keeps of a conversation's workspace task.
struct WorkspaceSnapshot {
  WorkspaceTask task;
  QList<WorkspaceStep> steps;
  std::optional<QString> storedHeadline;

  // A new task with no steps, its narration as headline.
  static WorkspaceSnapshot of(const WorkspaceTask& task);
  // A fetched task and its steps; the headline is the newest step narration that says something,
  // else the task's.
  static WorkspaceSnapshot fetched(const WorkspaceTask& task, QList<WorkspaceStep> steps);
  WorkspaceSnapshot withTask(const WorkspaceTask& next) const;
  WorkspaceSnapshot withStep(const WorkspaceStep& step) const;

  // The line shown: the headline, else "Getting ready…" while queued, else "Working on it…".
  QString headline() const;
  // "Waiting for you" and "Step N", joined by " · ", each only when it applies.
  QString caption() const;
  qint64 stepCount() const;

  bool operator==(const WorkspaceSnapshot&) const = default;
};

size_t qHash(const WorkspaceTask& task, size_t seed = 0);
size_t qHash(const WorkspaceStep& step, size_t seed = 0);
size_t qHash(const WorkspaceSnapshot& snapshot, size_t seed = 0);
