#include "features/events/presentation/app_event_dispatcher.h"

#include "core/di/core_providers.h"
#include "core/utils/json.h"
#include "core/utils/log.h"
#include "features/apps/presentation/providers/apps_event_targets.h"
#include "features/browser/presentation/providers/browser_frame_provider.h"
#include "features/calls/presentation/providers/call_event_targets.h"
#include "features/conversations/presentation/providers/conversation_event_targets.h"
#include "features/events/presentation/event_pulse.h"
#include "features/events/presentation/events_controller.h"
#include "features/for_you/presentation/providers/for_you_event_targets.h"
#include "features/tasks/presentation/providers/browser_task_event_targets.h"
#include "features/workspace/presentation/providers/workspace_event_targets.h"

namespace {

std::optional<QString> conversationIdOf(const Json& data) {
  return readStringOrNull(data, "conversationId");
}

bool nonEmpty(const std::optional<QString>& id) { return id && !id->isEmpty(); }

}  // namespace

void AppEventDispatcher::dispatch(const AppEvent& event) {
  const QString& type = event.type;
  const Json& data = event.data;
  ProviderContainer& container = ref_.container();

  std::optional<QString> pulseId = event.conversationId;
  if (!pulseId)
    pulseId = type == QLatin1String("conversation.updated") ? readStringOrNull(data, "id")
                                                            : conversationIdOf(data);
  if (nonEmpty(pulseId)) ref_.read(eventPulseProvider)->beat(*pulseId);

  if (type == QLatin1String("message.created") || type == QLatin1String("message.updated") ||
      type == QLatin1String("message.delta")) {
    toThread(event.conversationId ? event.conversationId : conversationIdOf(data), event);
  } else if (type == QLatin1String("conversation.updated")) {
    const auto targets = ref_.read(conversationEventTargetsProvider);
    const QString id = targets->conversationIdOf(data);
    if (auto* list = targets->list(container)) list->upsert(data);
    toThread(id, event);
  } else if (type == QLatin1String("conversation.deleted")) {
    const auto targets = ref_.read(conversationEventTargetsProvider);
    const QString id = event.conversationId.value_or(readString(data, "id"));
    if (auto* list = targets->list(container)) list->remove(id);
    toThread(id, event);
  } else if (type == QLatin1String("browser.frame")) {
    if (event.conversationId) toFrames(*event.conversationId, data);
  } else if (type == QLatin1String("task.updated") || type == QLatin1String("task.step")) {
    if (!nonEmpty(event.conversationId)) return;
    auto* task =
        ref_.read(browserTaskEventTargetsProvider)->browserTask(container, *event.conversationId);
    if (!task) return;
    if (type == QLatin1String("task.updated"))
      task->applyUpdated(data);
    else
      task->applyStep(data);
  } else if (type == QLatin1String("workspace.updated")) {
    std::optional<QString> id = event.conversationId;
    if (!id) {
      const auto task = data.find("task");
      if (task != data.end() && task->is_object()) id = conversationIdOf(*task);
    }
    if (!nonEmpty(id)) return;
    if (auto* workspace = ref_.read(workspaceEventTargetsProvider)->workspace(container, *id))
      workspace->applyUpdated(data);
  } else if (type == QLatin1String("workspace.step")) {
    if (!nonEmpty(event.conversationId)) return;
    if (auto* workspace =
            ref_.read(workspaceEventTargetsProvider)->workspace(container, *event.conversationId))
      workspace->applyStep(data);
  } else if (type == QLatin1String("app.updated")) {
    if (auto* apps = ref_.read(appsEventTargetsProvider)->apps(container)) apps->upsert(data);
  } else if (type == QLatin1String("accounts.updated")) {
    if (auto* accounts = ref_.read(appsEventTargetsProvider)->accounts(container))
      accounts->replaceAll(itemsOf(data));
  } else if (type == QLatin1String("call.updated")) {
    const auto targets = ref_.read(callEventTargetsProvider);
    QString callId;
    try {
      callId = targets->callIdOf(data);
    } catch (const std::exception& e) {
      logLine(QStringLiteral("call.updated not read: ") + QString::fromUtf8(e.what()));
      return;
    }
    if (auto* calls = targets->calls(container)) calls->upsert(data);
    if (auto* call = targets->call(container, callId)) call->apply(data);
  } else if (type == QLatin1String("foryou.updated")) {
    if (auto* forYou = ref_.read(forYouEventTargetsProvider)->forYou(container)) forYou->refresh();
  } else if (type == QLatin1String("foryou.invites")) {
    const auto targets = ref_.read(forYouEventTargetsProvider);
    targets->invalidateMeetingInvites(container);
    if (auto* forYou = targets->forYou(container); forYou && forYou->deckHasPills())
      forYou->refresh();
  } else if (type == QLatin1String("notify")) {
    ref_.read(noticeProvider)->show(AppNotice{readString(data, "title"), readString(data, "body")});
  }
}

void AppEventDispatcher::toThread(const std::optional<QString>& conversationId,
                                  const AppEvent& event) {
  if (!nonEmpty(conversationId)) return;
  if (auto* thread =
          ref_.read(conversationEventTargetsProvider)->thread(ref_.container(), *conversationId))
    thread->applyEvent(event);
}

void AppEventDispatcher::toFrames(const QString& conversationId, const Json& data) {
  auto& throttle = frameThrottles_[conversationId];
  if (!throttle) {
    throttle = std::make_unique<LatestThrottle<BrowserFrame>>(
        ref_.read(clockProvider), kFrameInterval,
        [this, conversationId](const BrowserFrame& frame) {
          // Runs from a timer as well: nothing may escape into the event loop.
          try {
            ref_.read(browserFrameProvider(conversationId))->set(frame);
          } catch (const std::exception& e) {
            logLine(QStringLiteral("[events] handler failed for browser.frame: ") +
                    QString::fromUtf8(e.what()));
          }
        });
  }
  throttle->add(BrowserFrame::fromJson(data));
}

void AppEventDispatcher::resync(bool resumed, bool resync) {
  if (!resumed && !resync) return;
  ProviderContainer& container = ref_.container();
  const auto conversations = ref_.read(conversationEventTargetsProvider);
  if (auto* list = conversations->list(container)) list->refresh();

  if (const auto open = conversations->openConversationId(container)) {
    if (auto* thread = conversations->thread(container, *open)) thread->refresh();
    auto* task = ref_.read(browserTaskEventTargetsProvider)->browserTask(container, *open);
    if (task && task->hasTask()) task->refreshSoon(true);
    if (!open->isEmpty()) {
      if (auto* workspace = ref_.read(workspaceEventTargetsProvider)->workspace(container, *open))
        workspace->load();
    }
  }

  if (resync) {
    const auto apps = ref_.read(appsEventTargetsProvider);
    if (auto* list = apps->apps(container)) list->refresh();
    if (auto* accounts = apps->accounts(container)) accounts->refresh();
  }
  if (auto* forYou = ref_.read(forYouEventTargetsProvider)->forYou(container)) forYou->refresh();
  if (auto* calls = ref_.read(callEventTargetsProvider)->calls(container)) calls->refresh();
}

void AppEventDispatcher::dispose() {
  for (auto& [id, throttle] : frameThrottles_) throttle->dispose();
  frameThrottles_.clear();
}
