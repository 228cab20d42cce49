#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>

#include "core/di/provider.h"

class TasksApi;

// What the user does on the remote browser the assistant handed over: each call is one request
// to the service about the task; a failure reaches the caller, which shows it. Positions are
// fractions of the frame shown.
class RemoteBrowserInput {
 public:
  explicit RemoteBrowserInput(std::shared_ptr<TasksApi> api) : api_(std::move(api)) {}

  // A tap on a page the user took over.
  QCoro::Task<> tap(QString taskId, double x, double y);
  // A tap on the check the assistant asks the user to pass.
  QCoro::Task<> tapCheck(QString taskId, double x, double y);
  // A drag or wheel turn by a share of the frame, which the page scrolls by in its own pixels:
  // across by 400 and down by 900 per frame, and never more than 4000 at once.
  QCoro::Task<> scroll(QString taskId, double dx, double dy);
  QCoro::Task<> type(QString taskId, QString text);
  QCoro::Task<> pressEnter(QString taskId);
  QCoro::Task<> back(QString taskId);
  // Gives the browser back to the assistant.
  QCoro::Task<> handBack(QString taskId);

 private:
  std::shared_ptr<TasksApi> api_;
};

extern const Provider<RemoteBrowserInput> remoteBrowserInputProvider;
