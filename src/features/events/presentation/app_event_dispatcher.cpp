#include "features/events/presentation/app_event_dispatcher.h"

#include "core/di/core_providers.h"
#include "core/errors/error_text.h"
#include "core/utils/json.h"
#include "core/utils/log.h"
#include "features/events/presentation/event_pulse.h"
#include "features/events/presentation/notice_provider.h"

namespace {

bool nonEmpty(const std::optional<QString>& id) { return id && !id->isEmpty(); }

}  // namespace

AppEventDispatcher::AppEventDispatcher(Ref& ref)
    : ref_(ref), targets_(ref.read(eventTargetsProvider)) {}

template <class F>
bool AppEventDispatcher::routed(const F& lookup, const AppEvent& event) {
  if (lookup) return true;
  if (unrouted_.insert(event.kind).second)
    logLine(QStringLiteral("[events] nothing in this build handles ") + event.type);
  return false;
}

void AppEventDispatcher::dispatch(const AppEvent& event) {
  const Json& data = event.data;
  const EventTargets& targets = *targets_;
  ProviderContainer& container = ref_.container();

  if (nonEmpty(event.subjectId)) ref_.read(eventPulseProvider)->beat(*event.subjectId);

  switch (event.kind) {
    case AppEventType::messageCreated:
    case AppEventType::messageUpdated:
    case AppEventType::messageDelta:
      toThread(event.subjectId, event);
      break;
    case AppEventType::conversationUpdated: {
      if (!routed(targets.conversationIdOf, event)) return;
      // A record without an id would become a row that leads nowhere.
      const QString id = data.is_object() ? targets.conversationIdOf(data) : QString();
      if (id.isEmpty()) {
        if (!unreadConversationLogged_) {
          unreadConversationLogged_ = true;
          logLine(QStringLiteral("[events] conversation.updated without a conversation id"));
        }
        return;
      }
      if (targets.conversationList)
        if (auto* list = targets.conversationList(container)) list->upsert(data);
      toThread(id, event);
      break;
    }
    case AppEventType::conversationDeleted: {
      const QString id = event.conversationId.value_or(readString(data, "id"));
      if (!routed(targets.conversationList, event)) return;
      if (auto* list = targets.conversationList(container)) list->remove(id);
      toThread(id, event);
      break;
    }
    case AppEventType::browserFrame:
      if (!event.conversationId || !routed(targets.browserFrame, event)) return;
      toFrames(*event.conversationId, data);
      break;
    case AppEventType::taskUpdated:
    case AppEventType::taskStep: {
      if (!nonEmpty(event.conversationId) || !routed(targets.browserTask, event)) return;
      auto* task = targets.browserTask(container, *event.conversationId);
      if (!task) return;
      if (event.kind == AppEventType::taskUpdated)
        task->applyUpdated(data);
      else
        task->applyStep(data);
      break;
    }
    case AppEventType::workspaceUpdated: {
      std::optional<QString> id = event.conversationId;
      if (!id) {
        const auto task = data.find("task");
        if (task != data.end() && task->is_object()) id = readStringOrNull(*task, "conversationId");
      }
      if (!nonEmpty(id) || !routed(targets.workspace, event)) return;
      if (auto* workspace = targets.workspace(container, *id)) workspace->applyUpdated(data);
      break;
    }
    case AppEventType::workspaceStep:
      if (!nonEmpty(event.conversationId) || !routed(targets.workspace, event)) return;
      if (auto* workspace = targets.workspace(container, *event.conversationId))
        workspace->applyStep(data);
      break;
    case AppEventType::appUpdated:
      if (!routed(targets.apps, event)) return;
      if (auto* apps = targets.apps(container)) apps->upsert(data);
      break;
    case AppEventType::accountsUpdated:
      if (!routed(targets.accounts, event)) return;
      if (auto* accounts = targets.accounts(container)) accounts->replaceAll(itemsOf(data));
      break;
    case AppEventType::callUpdated: {
      if (!routed(targets.callIdOf, event)) return;
      QString callId;
      try {
        callId = targets.callIdOf(data);
      } catch (const std::exception& e) {
        logLine(QStringLiteral("call.updated not read: ") + errorText(e));
        return;
      }
      if (targets.calls)
        if (auto* calls = targets.calls(container)) calls->upsert(data);
      if (targets.call)
        if (auto* call = targets.call(container, callId)) call->apply(data);
      break;
    }
    case AppEventType::forYouUpdated:
      if (!routed(targets.forYou, event)) return;
      if (auto* forYou = targets.forYou(container)) forYou->refresh();
      break;
    case AppEventType::forYouInvites:
      if (!routed(targets.forYou, event)) return;
      if (targets.invalidateMeetingInvites) targets.invalidateMeetingInvites(container);
      if (auto* forYou = targets.forYou(container); forYou && forYou->deckHasPills())
        forYou->refresh();
      break;
    case AppEventType::notify:
      ref_.read(noticeProvider)
          ->show(AppNotice{readString(data, "title"), readString(data, "body")});
      break;
    case AppEventType::ready:
    case AppEventType::other:
      break;
  }
}

void AppEventDispatcher::toThread(const std::optional<QString>& conversationId,
                                  const AppEvent& event) {
  if (!nonEmpty(conversationId) || !targets_->thread) return;
  if (auto* thread = targets_->thread(ref_.container(), *conversationId)) thread->applyEvent(event);
}

void AppEventDispatcher::toFrames(const QString& conversationId, const Json& data) {
  auto& throttle = frameThrottles_[conversationId];
  if (!throttle) {
    throttle = std::make_unique<LatestThrottle<Json>>(
        ref_.read(clockProvider), kFrameInterval, [this, conversationId](const Json& frame) {
          // Runs from a timer as well: nothing may escape into the event loop.
          try {
            targets_->browserFrame(ref_.container(), conversationId, frame);
          } catch (const std::exception& e) {
            logLine(QStringLiteral("[events] handler failed for browser.frame: ") + errorText(e));
          }
        });
  }
  throttle->add(data);
}

void AppEventDispatcher::resync(bool resumed, bool resync) {
  if (!resumed && !resync) return;
  ProviderContainer& container = ref_.container();
  const EventTargets& targets = *targets_;
  if (targets.conversationList)
    if (auto* list = targets.conversationList(container)) list->refresh();

  const auto open =
      targets.openConversationId ? targets.openConversationId(container) : std::nullopt;
  if (open) {
    if (targets.thread)
      if (auto* thread = targets.thread(container, *open)) thread->refresh();
    if (targets.browserTask) {
      auto* task = targets.browserTask(container, *open);
      if (task && task->hasTask()) task->refreshSoon(true);
    }
    if (!open->isEmpty() && targets.workspace)
      if (auto* workspace = targets.workspace(container, *open)) workspace->load();
  }

  if (resync) {
    if (targets.apps)
      if (auto* apps = targets.apps(container)) apps->refresh();
    if (targets.accounts)
      if (auto* accounts = targets.accounts(container)) accounts->refresh();
  }
  if (targets.forYou)
    if (auto* forYou = targets.forYou(container)) forYou->refresh();
  if (targets.calls)
    if (auto* calls = targets.calls(container)) calls->refresh();
}

void AppEventDispatcher::dispose() {
  for (auto& [id, throttle] : frameThrottles_) throttle->dispose();
  frameThrottles_.clear();
}
