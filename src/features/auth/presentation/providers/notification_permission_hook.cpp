/*
 * Supplies a hook whose `ask` is empty, so test it before calling.
 */
#include "features/auth/presentation/providers/notification_permission_hook.h"

const Provider<NotificationPermissionHook> notificationPermissionHookProvider([](Ref&) {
  return NotificationPermissionHook{};
});
