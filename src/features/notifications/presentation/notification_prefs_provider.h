#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "features/notifications/domain/notification_prefs.h"

// The signed-in user's notification preferences, loaded anew for another user. A change shows at
// once and is undone when the service refuses it.
class NotificationPrefsNotifier final : public AsyncNotifier<NotificationPrefs> {
  Q_OBJECT
 public:
  explicit NotificationPrefsNotifier(Ref& ref);

  // Loads again; what is shown stays until the answer, and a failure keeps it too.
  QCoro::Task<> refresh();
  // Fails with the service's error, after the previous preferences are back.
  QCoro::Task<> set(NotificationToggle toggle, bool on);

 private:
  Ref& ref_;
};

extern const NotifierProvider<NotificationPrefsNotifier> notificationPrefsProvider;
