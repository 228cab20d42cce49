#pragma once

#include <functional>

#include "core/di/provider.h"

class ProviderContainer;

// What the waitlist asks once its page is up: the notification permission prompt, which the
// notifications feature fills in at start-up. Nothing by default.
struct NotificationPermissionHook {
  std::function<void(ProviderContainer&)> ask;
};

extern const Provider<NotificationPermissionHook> notificationPermissionHookProvider;
