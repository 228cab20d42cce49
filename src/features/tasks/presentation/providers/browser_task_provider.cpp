/*
 * Keeps a conversation's newest browser task and its steps current from two sources: live events,
 * applied at once, and fetches, which bring what the events lacked. Every event raises
 * eventCount_, and a fetch compares it with the count at its start to decide whether its own
 * answer or the held state is newer. refreshSoon spaces the fetches with a single timer, and
 * refresh runs one at a time. Once gone_ is set, both return at once.
 */
#include "features/tasks/presentation/providers/browser_task_provider.h"

#include <map>

#include "core/di/core_providers.h"
#include "core/errors/app_exception.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/utils/json.h"
#include "core/utils/log.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/events/presentation/live_events.h"
#include "features/tasks/data/tasks_api.h"

const NotifierFamily<BrowserTaskNotifier, QString> browserTaskProvider(
    [](Ref& ref, const QString& conversationId) {
      // The value is not used; watching it makes a change of user rebuild the notifier, so one
      // account's task is not carried over to the next.
      ref.watchState(currentUidProvider);
      return std::make_shared<BrowserTaskNotifier>(ref, conversationId);
    });

void registerBrowserTaskEvents(LiveEvents& events) {
  events.on(taskUpdatedEvent, [](ProviderContainer& container, const TaskUpdated& event) {
    // Only a notifier that already exists is told; an event for a conversation without one is
    // dropped.
    if (auto* task = container.existing(browserTaskProvider(event.conversationId)))
      task->applyUpdated(event);
  });
  events.on(taskStepEvent, [](ProviderContainer& container, const TaskStepped& event) {
    if (auto* task = container.existing(browserTaskProvider(event.conversationId)))
      task->applyStep(event);
  });
}

// Starts with no task and requests nothing; the first event or refresh fills the state.
BrowserTaskNotifier::BrowserTaskNotifier(Ref& ref, QString conversationId)
    : Notifier(std::nullopt),
      ref_(ref),
      conversationId_(std::move(conversationId)),
      clock_(ref.read(clockProvider)) {}

// The timer's callback holds a raw this, so it must not fire after destruction.
BrowserTaskNotifier::~BrowserTaskNotifier() { timer_.cancel(); }

// Joins two step lists by step number, in ascending order. Where both have a number, the first
// list's values win and the second only fills empty fields, so argument order matters. If first
// has step 2 without a url, and second has step 2 with one and a step 3, the result is step 2 with
// that url, then step 3.
QList<TaskStep> BrowserTaskNotifier::merge(const QList<TaskStep>& first,
                                           const QList<TaskStep>& second) {
  std::map<qint64, TaskStep> byNumber;
  for (const TaskStep& step : first) byNumber[step.step] = step;
  for (const TaskStep& step : second) {
    auto it = byNumber.find(step.step);
    if (it == byNumber.end()) {
      byNumber.emplace(step.step, step);
      continue;
    }
    TaskStep& known = it->second;
    const auto fill = [](auto& mine, const auto& theirs) {
      if (!mine) mine = theirs;
    };
    fill(known.action, step.action);
    fill(known.target, step.target);
    fill(known.detail, step.detail);
    fill(known.outcome, step.outcome);
    fill(known.error, step.error);
    fill(known.url, step.url);
    fill(known.frameId, step.frameId);
    fill(known.at, step.at);
    fill(known.narration, step.narration);
  }
  QList<TaskStep> out;
  out.reserve(qsizetype(byNumber.size()));
  for (auto& [number, step] : byNumber) out.append(std::move(step));
  return out;
}

void BrowserTaskNotifier::noteEvent() {
  ++eventCount_;
  lastEventTime_ = clock_->now();
}

// False before the first event, and again once the last one is kFlowWindow old or older.
bool BrowserTaskNotifier::eventsFlow() const {
  return lastEventTime_ &&
         lastEventTime_->msecsTo(clock_->now()) < std::chrono::milliseconds(kFlowWindow).count();
}

void BrowserTaskNotifier::applyStep(const TaskStepped& event) {
  noteEvent();
  const auto& held = state();
  // A step carries no task record, so one for a task not held, or without a task id, cannot be
  // shown; a fetch is asked for instead.
  if (!held || held->task.id != event.taskId) {
    refreshSoon(true);
    return;
  }
  // What the client already knows of a step stands; an event only adds steps and fills gaps.
  TaskSnapshot next{held->task, merge(held->steps, {event.step})};
  if (next != *held) setState(std::move(next));
}

void BrowserTaskNotifier::applyUpdated(const TaskUpdated& event) {
  noteEvent();
  if (!event.task) {
    const std::optional<QString> heldId =
        state() ? std::optional<QString>(state()->task.id) : std::nullopt;
    // An id equal to the held one needs no fetch, nor does a missing id while no task is held.
    // Holding "a" and hearing of "b" does.
    if (event.taskId != heldId) refreshSoon(true);
    return;
  }
  BrowserTask next = *event.task;
  const auto& held = state();
  if (held && held->task.id == next.id) {
    // The event brings no steps, so the known ones are carried over.
    setState(TaskSnapshot{std::move(next), held->steps});
    return;
  }
  if (held && next.createdAt < held->task.createdAt) return;  // an older task
  // A different task must not inherit the old one's steps, so it starts with none until the fetch
  // brings them.
  setState(TaskSnapshot{std::move(next), {}});
  refreshSoon(true);
}

// Schedules one fetch. A waiting timer satisfies an ordinary call, while an urgent one replaces
// it; even an urgent fetch keeps kQuickSpacing from the last one.
void BrowserTaskNotifier::refreshSoon(bool now) {
  if (gone_) return;
  if (timer_.isActive()) {
    if (!now) return;
    timer_.cancel();
  }
  const std::chrono::milliseconds spacing = now || !eventsFlow() ? kQuickSpacing : kFlowingSpacing;
  // Spacing counts from the start of the last fetch. With a spacing of 2000 ms and a fetch begun
  // 500 ms ago, the delay is 1500 ms; after 2500 ms it is 0.
  std::chrono::milliseconds delay{0};
  if (lastFetchStart_)
    delay = std::max(std::chrono::milliseconds(0),
                     spacing - std::chrono::milliseconds(lastFetchStart_->msecsTo(clock_->now())));
  timer_ = clock_->singleShot(delay, [this] { detach(refresh(), "browser task refresh"); });
}

QCoro::Task<> BrowserTaskNotifier::refresh() {
  if (gone_) co_return;
  // A call during a running fetch only leaves a mark and returns without waiting; however many
  // arrive, one follow-up is scheduled at the end.
  if (fetching_) {
    refetchPending_ = true;
    co_return;
  }
  fetching_ = true;
  lastFetchStart_ = clock_->now();
  const qint64 mark = eventCount_;
  // The notifier can be destroyed during any await, so the token is checked before members are
  // touched again.
  const auto alive = guard_.token();
  try {
    auto api = ref_.read(tasksApiProvider);
    const std::optional<BrowserTask> newest = co_await api->latest(conversationId_);
    if (!alive) co_return;
    if (!newest) {
      // Events that arrived meanwhile know better than an empty answer.
      if (eventCount_ == mark && state()) setState(std::nullopt);
    } else {
      TaskSnapshot fetched = co_await api->get(newest->id);
      if (!alive) co_return;
      // The state is read again here because events may have changed it during the two requests.
      const auto& held = state();
      const bool same = held && held->task.id == fetched.task.id;
      TaskSnapshot next;
      // With events in between, the held task is newer than the fetched one and stays. The fetched
      // steps still take precedence, and held ones fill the gaps.
      if (same && eventCount_ != mark)
        next = TaskSnapshot{held->task, merge(fetched.steps, held->steps)};  // the event's task
      else if (same)
        next = TaskSnapshot{std::move(fetched.task), merge(fetched.steps, held->steps)};
      else
        next = std::move(fetched);
      if (!held || next != *held) setState(std::move(next));
    }
  } catch (const ApiException& e) {
    if (!alive) co_return;
    if (e.status() == 404) gone_ = true;
  } catch (const std::exception&) {
    // Time-outs, lost connections, server errors and unreadable replies: the next request or
    // event recovers.
    if (!alive) co_return;
  }
  // Reached after success and after a caught failure alike, so an error cannot block later
  // fetches.
  fetching_ = false;
  if (refetchPending_) {
    refetchPending_ = false;
    refreshSoon(false);
  }
}

QCoro::Task<> BrowserTaskNotifier::cancel() {
  const auto& held = state();
  if (!held) co_return;
  const TaskStatus status = held->task.status;
  if (status == TaskStatus::done || status == TaskStatus::failed || status == TaskStatus::cancelled)
    co_return;
  const auto alive = guard_.token();
  // Copied because the held state may be replaced while the request runs.
  const QString id = held->task.id;
  try {
    auto api = ref_.read(tasksApiProvider);
    co_await api->cancel(id);
  } catch (const std::exception& e) {
    // The refresh below shows the task's real status.
    logLine(QStringLiteral("[tasks] cancel failed: ") + errorText(e));
  }
  // Cancelling does not change the state itself; the new status arrives with this fetch or an
  // event.
  if (alive) refreshSoon(true);
}
