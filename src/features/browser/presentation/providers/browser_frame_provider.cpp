/*
 * Holds a frame state per conversation and connects the live events to it. The conversation id
 * both groups the throttled events and picks the state that receives the frame.
 */
#include "features/browser/presentation/providers/browser_frame_provider.h"

#include "features/auth/presentation/providers/auth_providers.h"
#include "features/browser/domain/browser_frame_event.h"
#include "features/events/presentation/live_events.h"

const NotifierFamily<BrowserFrameNotifier, QString> browserFrameProvider(
    [](Ref& ref, const QString&) {
      // The uid's value is not used; watching it makes a change of user rebuild the notifier.
      ref.watchState(currentUidProvider);
      return std::make_shared<BrowserFrameNotifier>();
    },
    Lifetime::keepAlive);

void registerBrowserFrameEvents(LiveEvents& events) {
  events.onLatest(
      browserFrameEvent, BrowserFrameNotifier::kFrameInterval,
      [](const FrameArrived& arrived) { return arrived.conversationId; },
      [](ProviderContainer& container, const FrameArrived& arrived) {
        container.read(browserFrameProvider(arrived.conversationId))->set(arrived.frame);
      });
}
