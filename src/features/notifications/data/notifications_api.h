#pragma once

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "features/notifications/domain/notification_prefs.h"

class ApiClient;

// The service calls for push devices, presence and notification preferences.
class NotificationsApi {
 public:
  // The platform word the service gets from a desktop.
  static constexpr auto kPlatform = "unknown";

  explicit NotificationsApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  QCoro::Task<> registerDevice(QString token, QString platform, QString locale);
  QCoro::Task<> unregisterDevice(QString token);
  QCoro::Task<> reportPresence(bool foreground, QString platform,
                               std::optional<QString> source = std::nullopt,
                               std::optional<QString> pushKind = std::nullopt);
  QCoro::Task<NotificationPrefs> prefs();
  // Sends the one preference; the answer holds all of them.
  QCoro::Task<NotificationPrefs> setToggle(NotificationToggle toggle, bool on);

 private:
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<NotificationsApi> notificationsApiProvider;
