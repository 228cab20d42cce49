/*
 * Holds each conversation's workspace task and updates it from live events, fetches and cancel
 * replies. Events are routed by conversation id to that conversation's notifier. An event applied
 * to the state raises updates_; refresh and loadNewest note the counter before their await and
 * compare it afterwards, so a slow reply cannot overwrite what an event brought in the meantime.
 * After each await the guard_ token is checked before any member is touched.
 */
#include "features/workspace/presentation/providers/workspace_providers.h"

#include "core/errors/app_exception.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/utils/json.h"
#include "core/utils/log.h"
#include "features/events/presentation/live_events.h"
#include "features/workspace/data/workspace_api.h"

const NotifierFamily<WorkspaceTaskNotifier, QString> workspaceTaskProvider(
    [](Ref& ref, const QString& conversationId) {
      return std::make_shared<WorkspaceTaskNotifier>(ref, conversationId);
    },
    Lifetime::keepAlive);

void registerWorkspaceEvents(LiveEvents& events) {
  events.on(workspaceUpdatedEvent, [](ProviderContainer& container, const WorkspaceUpdated& event) {
    container.read(workspaceTaskProvider(event.conversationId))->applyUpdated(event);
  });
  events.on(workspaceStepEvent, [](ProviderContainer& container, const WorkspaceStepped& event) {
    container.read(workspaceTaskProvider(event.conversationId))->applyStep(event);
  });
}

WorkspaceTaskNotifier::WorkspaceTaskNotifier(Ref& ref, QString conversationId)
    : Notifier(std::nullopt), ref_(ref), conversationId_(std::move(conversationId)) {}

// Equal or missing start times count as newer, so a candidate is turned away only when it is known
// to have started earlier.
bool WorkspaceTaskNotifier::isNewer(const WorkspaceTask& candidate, const WorkspaceTask& held) {
  if (!candidate.startedAt || !held.startedAt) return true;
  return !(*candidate.startedAt < *held.startedAt);
}

void WorkspaceTaskNotifier::applyUpdated(const WorkspaceUpdated& event) {
  if (!event.task || event.task->id.isEmpty()) return;
  const WorkspaceTask& task = *event.task;
  // A task that names no conversation is accepted, as the event was already routed here by its own
  // id.
  if (!task.conversationId.isEmpty() && task.conversationId != conversationId_) return;
  ++updates_;
  const auto& held = state();
  if (held && held->task.id == task.id) {
    setState(held->withTask(task));
    return;
  }
  if (held && task.startedAt && held->task.startedAt && *task.startedAt < *held->task.startedAt)
    return;  // an older task; the counter still moved, so a load under way is dropped
  // Another task takes over with an empty step list; the former task's steps must not carry
  // across.
  setState(WorkspaceSnapshot::of(task));
}

void WorkspaceTaskNotifier::applyStep(const WorkspaceStepped& event) {
  if (event.taskId.isEmpty() || !event.step) return;
  const auto& held = state();
  if (held && held->task.id == event.taskId) {
    ++updates_;
    setState(held->withStep(*event.step));
    return;
  }
  // The event carries only the task's id, not enough for a snapshot, so the whole task is fetched
  // with its steps.
  detach(refresh(event.taskId), "workspace step fetch");
}

void WorkspaceTaskNotifier::load() { detach(loadNewest(), "workspace load"); }

QCoro::Task<> WorkspaceTaskNotifier::refresh(QString taskId) {
  // One fetch runs at a time; a call during it returns at once and is not queued.
  if (refreshing_) co_return;
  refreshing_ = true;
  const auto alive = guard_.token();
  const qint64 mark = updates_;
  try {
    auto api = ref_.read(workspaceApiProvider);
    WorkspaceSnapshot fetched = co_await api->get(taskId);
    // Leaves without resetting refreshing_, because the notifier that owns the flag is gone.
    if (!alive) co_return;
    const auto& held = state();
    if (held && held->task.id == fetched.task.id) {
      // Say the mark was 3 and events raised the counter to 5 during the fetch: the held task and
      // headline stay, and only the steps are merged. Fetched steps 1 and 2 with held 2 and 3 give
      // 1, the held 2, and 3.
      const bool current = updates_ == mark;
      setState(WorkspaceSnapshot{current ? fetched.task : held->task,
                                 mergeSteps(fetched.steps, held->steps),
                                 current ? fetched.storedHeadline : held->storedHeadline});
    } else if (!held || isNewer(fetched.task, held->task)) {
      setState(std::move(fetched));
    }
  } catch (const std::exception& e) {
    if (!alive) co_return;
    logLine(QStringLiteral("workspace: fetch ") + taskId + QStringLiteral(" failed: ") +
            errorText(e));
  }
  refreshing_ = false;
}

QCoro::Task<> WorkspaceTaskNotifier::loadNewest() {
  if (loading_ || gone_) co_return;
  loading_ = true;
  const auto alive = guard_.token();
  const qint64 mark = updates_;
  try {
    auto api = ref_.read(workspaceApiProvider);
    const std::optional<WorkspaceTask> task = co_await api->latest(conversationId_);
    if (!alive) co_return;
    const auto& held = state();
    // Nothing is merged here: a moved counter drops the reply whole. A conversation without a task
    // leaves the held state as it is.
    if (task && updates_ == mark) {
      if (held && held->task.id == task->id)
        setState(held->withTask(*task));
      else if (!held || isNewer(*task, held->task))
        setState(WorkspaceSnapshot::of(*task));
    }
  } catch (const ApiException& e) {
    if (!alive) co_return;
    // After a 404 this notifier makes no further newest-task requests; live events still apply.
    if (e.status() == 404) gone_ = true;
  } catch (const std::exception& e) {
    if (!alive) co_return;
    logLine(QStringLiteral("workspace: newest task of ") + conversationId_ +
            QStringLiteral(" failed: ") + errorText(e));
  }
  loading_ = false;
}

QCoro::Task<> WorkspaceTaskNotifier::cancel() {
  const auto& held = state();
  if (!held || !held->task.isLive()) co_return;
  const auto alive = guard_.token();
  // Copied because `held` refers to the state, which events can replace during the await.
  const QString id = held->task.id;
  auto api = ref_.read(workspaceApiProvider);
  const WorkspaceTask task = co_await api->cancel(id);
  if (!alive) co_return;
  // The state is read again, and the reply is dropped if another task has taken over since. A
  // failed cancel throws to the caller and leaves the state unchanged.
  if (const auto& now = state(); now && now->task.id == id) setState(now->withTask(task));
}
