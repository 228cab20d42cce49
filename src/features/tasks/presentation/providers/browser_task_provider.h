#pragma once

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "core/utils/clock.h"
#include "core/utils/lifetime_guard.h"
#include "features/tasks/domain/task_events.h"
#include "records/browser_task.h"

// A conversation's newest browser task with its steps, or none. Fed by the live task events and
// by fetches it spaces itself; it never fetches unless asked.
class BrowserTaskNotifier : public Notifier<std::optional<TaskSnapshot>> {
 public:
  // Fetches start at least this far apart when asked for at once, or when task events stopped.
  static constexpr std::chrono::milliseconds kQuickSpacing{1200};
  // While task events flow, they carry the news: fetches only fill gaps.
  static constexpr std::chrono::milliseconds kFlowingSpacing{15000};
  // Events flow while the last one is younger than this.
  static constexpr std::chrono::seconds kFlowWindow{30};

  BrowserTaskNotifier(Ref& ref, QString conversationId);
  ~BrowserTaskNotifier() override;

  void applyUpdated(const TaskUpdated& event);
  void applyStep(const TaskStepped& event);
  // Schedules one refresh, keeping the spacing since the last fetch started.
  void refreshSoon(bool now = false);

  // Fetches the newest task and its steps; one at a time, a request meanwhile runs after it.
  QCoro::Task<> refresh();
  // Stops the task unless it is done, failed or cancelled; never fails.
  QCoro::Task<> cancel();

  // The steps of both lists by number, ascending; where both hold a number, each field comes
  // from the first list when present there.
  static QList<TaskStep> merge(const QList<TaskStep>& first, const QList<TaskStep>& second);

 private:
  void noteEvent();
  bool eventsFlow() const;

  Ref& ref_;
  QString conversationId_;
  std::shared_ptr<Clock> clock_;
  bool fetching_ = false;
  bool refetchPending_ = false;
  // The service answered 404: this notifier never fetches again.
  bool gone_ = false;
  TimerHandle timer_;
  std::optional<QDateTime> lastFetchStart_;
  std::optional<QDateTime> lastEventTime_;
  qint64 eventCount_ = 0;
  LifetimeGuard guard_;  // last: late work checks it first
};

// Keyed by conversation id; rebuilt empty when the signed-in user changes, disposed when nothing
// watches it.
extern const NotifierFamily<BrowserTaskNotifier, QString> browserTaskProvider;

class LiveEvents;
// Lets the live events reach a conversation's task state while something shows it.
void registerBrowserTaskEvents(LiveEvents& events);
