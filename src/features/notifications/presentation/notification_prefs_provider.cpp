#include "features/notifications/presentation/notification_prefs_provider.h"

#include "features/auth/presentation/providers/auth_providers.h"
#include "features/notifications/data/notifications_api.h"

NotificationPrefsNotifier::NotificationPrefsNotifier(Ref& ref) : ref_(ref) {
  // Nobody to ask for: no screen shows these without a user.
  if (!ref.watchState(currentUidProvider)) return;
  refresh();
}

NotificationPrefsNotifier::~NotificationPrefsNotifier() { *alive_ = false; }

// Not a coroutine: the loader's closure must not be a temporary of a co_await.
QCoro::Task<> NotificationPrefsNotifier::refresh() {
  auto api = ref_.read(notificationsApiProvider);
  return load([api] { return api->prefs(); });
}

QCoro::Task<> NotificationPrefsNotifier::set(NotificationToggle toggle, bool on) {
  auto alive = alive_;
  const NotificationPrefs* held = state().valueOrNull();
  const NotificationPrefs previous = held ? *held : NotificationPrefs{};
  setData(previous.withToggle(toggle, on));
  auto api = ref_.read(notificationsApiProvider);
  std::exception_ptr failure;
  try {
    const NotificationPrefs answer = co_await api->setToggle(toggle, on);
    if (*alive) setData(answer);
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  if (*alive) setData(previous);
  std::rethrow_exception(failure);
}

const NotifierProvider<NotificationPrefsNotifier> notificationPrefsProvider([](Ref& ref) {
  return std::make_shared<NotificationPrefsNotifier>(ref);
});
