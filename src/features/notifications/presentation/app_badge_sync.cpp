/*
 * Counts the waiting conversations and mirrors that number on the application icon. Data flows
 * from the conversation list through WaitingCountNotifier to AppBadgeSync, which filters out
 * unknown and repeated counts before it calls the badge. A return to the foreground clears that
 * filter so the same number is sent again.
 */
#include "features/notifications/presentation/app_badge_sync.h"

#include "core/errors/detach.h"
#include "core/platform/app_badge.h"
#include "core/platform/app_lifecycle.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/conversations/presentation/providers/conversations_providers.h"
#include "features/events/presentation/events_controller.h"

namespace {

int waitingIn(const AsyncValue<ConversationList>& list) {
  const ConversationList* held = list.valueOrNull();
  // Unknown instead of 0, so that a loading list does not clear the badge.
  if (!held) return WaitingCountNotifier::kUnknown;
  return int(std::count_if(held->begin(), held->end(), [](const Conversation& c) {
    return c.status == ConversationStatus::waiting;
  }));
}

}  // namespace

WaitingCountNotifier::WaitingCountNotifier(Ref& ref) : Notifier<int>(0) {
  // Both early returns leave the initial 0 in place, which clears the badge for a signed-out or
  // held-back account.
  if (!ref.watchState(currentUidProvider)) return;
  // The same test that keeps the live stream off.
  if (ref.watchState(accountHeldBackProvider)) return;
  setState(waitingIn(ref.container().readState(conversationsProvider)));
  ref.listen(conversationsProvider,
             [this](const AsyncValue<ConversationList>& list) { update(waitingIn(list)); });
}

const NotifierProvider<WaitingCountNotifier> waitingCountProvider([](Ref& ref) {
  return std::make_shared<WaitingCountNotifier>(ref);
});

AppBadgeSync::AppBadgeSync(Ref& ref) : ref_(ref), badge_(ref.watch(appBadgeProvider)) {
  ref.listen(
      waitingCountProvider, [this](const int& count) { show(count); }, Fire::now);
  auto lifecycle = ref.read(appLifecycleProvider);
  connect(lifecycle.get(), &AppLifecycle::stateChanged, this, [this](AppLifecycleState s) {
    if (s != AppLifecycleState::resumed) return;
    // The desktop may have dropped the badge while the application was away.
    last_.reset();
    show(ref_.read(waitingCountProvider)->state());
  });
}

void AppBadgeSync::show(int count) {
  // An empty last_ equals no count, so even a first 0 is handed on. The sequence 3, -1, 3 sends 3
  // once, because the unknown count leaves last_ alone.
  if (count < 0 || count == last_) return;
  last_ = count;
  detach(badge_->set(count), "app badge");
}

const Provider<AppBadgeSync> appBadgeSyncProvider([](Ref& ref) {
  return std::make_shared<AppBadgeSync>(ref);
});
