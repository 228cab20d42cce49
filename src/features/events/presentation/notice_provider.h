#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "features/events/domain/live_event.h"

class LiveEvents;

// A notice the service pushed, shown as a toast.
struct AppNotice {
  QString title;
  QString body;
  bool operator==(const AppNotice&) const = default;
};

// The latest notice; every new one publishes, also one equal to the last.
class NoticeNotifier : public Notifier<std::optional<AppNotice>> {
 public:
  void show(AppNotice notice) { setState(std::move(notice)); }
};

extern const NotifierProvider<NoticeNotifier> noticeProvider;

// "notify": the data's `title` and `body`, either empty when missing.
extern const LiveEvent<AppNotice> noticeEvent;

// Every "notify" event sets a new notice.
void registerNoticeEvents(LiveEvents& events);
