/*
 * Loads the user's notification preferences and applies changes optimistically. A change is shown
 * first, then sent; the service's answer replaces it, or the earlier preferences return and the
 * error goes to the caller.
 */
#include "features/notifications/presentation/notification_prefs_provider.h"

#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/notifications/data/notifications_api.h"

NotificationPrefsNotifier::NotificationPrefsNotifier(Ref& ref) : ref_(ref) {
  // Nobody to ask for: no screen shows these without a user.
  if (!ref.watchState(currentUidProvider)) return;
  detach(refresh(), "notification preferences load");
}

// Not a coroutine: the loader's closure must not be a temporary of a co_await.
QCoro::Task<> NotificationPrefsNotifier::refresh() {
  auto api = ref_.read(notificationsApiProvider);
  // The closure holds its own share of the API object, which keeps it alive for the load.
  return load([api] { return api->prefs(); });
}

QCoro::Task<> NotificationPrefsNotifier::set(NotificationToggle toggle, bool on) {
  // Taken before the await: the notifier may be gone when the answer comes, and then its state
  // must not be touched.
  const auto alive = lifetime();
  const NotificationPrefs* held = state().valueOrNull();
  // With nothing loaded yet, the change starts from the defaults, where all toggles are on.
  const NotificationPrefs previous = held ? *held : NotificationPrefs{};
  setData(previous.withToggle(toggle, on));
  auto api = ref_.read(notificationsApiProvider);
  const auto [answer, failure] = co_await settle(api->setToggle(toggle, on));
  if (!failure) {
    if (alive) setData(*answer);
    co_return;
  }
  if (alive) setData(previous);
  // Thrown even when the notifier is gone, so the caller still learns of the failure.
  std::rethrow_exception(failure);
}

const NotifierProvider<NotificationPrefsNotifier> notificationPrefsProvider([](Ref& ref) {
  return std::make_shared<NotificationPrefsNotifier>(ref);
});
