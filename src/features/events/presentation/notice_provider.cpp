/*
 * Turns a "notify" event into the current notice: noticeEvent's reader takes the title and body
 * from the event's data, and the handler shows the result through the notifier that noticeProvider
 * gives.
 */
#include "features/events/presentation/notice_provider.h"

#include "core/utils/json.h"
#include "features/events/presentation/live_events.h"

namespace {

std::optional<AppNotice> readNotice(const AppEvent& event) {
  return AppNotice{readString(event.data, "title"), readString(event.data, "body")};
}

}  // namespace

const NotifierProvider<NoticeNotifier> noticeProvider([](Ref&) {
  return std::make_shared<NoticeNotifier>();
});

const LiveEvent<AppNotice> noticeEvent{"notify", &readNotice};

void registerNoticeEvents(LiveEvents& events) {
  events.on(noticeEvent, [](ProviderContainer& container, const AppNotice& notice) {
    container.read(noticeProvider)->show(notice);
  });
}
