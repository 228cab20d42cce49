/*
 * Turns push and preference operations into JSON requests to the service through the shared
 * ApiClient. Each call is a coroutine that builds its body, awaits the client and lets a failure
 * pass to the caller. Both preference calls parse the answer into a full NotificationPrefs.
 */
#include "features/notifications/data/notifications_api.h"

#include "core/network/network_providers.h"

QCoro::Task<> NotificationsApi::registerDevice(QString token, QString platform, QString locale) {
  Json body = Json::object();
  body["token"] = toStd(token);
  body["platform"] = toStd(platform);
  body["locale"] = toStd(locale);
  co_await client_->postJson(QStringLiteral("/v1/devices"), body);
}

QCoro::Task<> NotificationsApi::unregisterDevice(QString token) {
  // Percent-encoding keeps the token a single path segment: "a/b" is sent as "a%2Fb", where the
  // raw slash would split it.
  co_await client_->deleteRequest(QStringLiteral("/v1/devices/") +
                                  QString::fromLatin1(QUrl::toPercentEncoding(token)));
}

QCoro::Task<> NotificationsApi::reportPresence(bool foreground, QString platform,
                                               std::optional<QString> source,
                                               std::optional<QString> pushKind) {
  Json body = Json::object();
  body["state"] = foreground ? "foreground" : "background";
  // An absent option leaves its key out of the body instead of sending null.
  if (source) body["source"] = toStd(*source);
  if (pushKind) body["pushKind"] = toStd(*pushKind);
  body["platform"] = toStd(platform);
  co_await client_->postJson(QStringLiteral("/v1/presence"), body);
}

QCoro::Task<NotificationPrefs> NotificationsApi::prefs() {
  const Json answer = co_await client_->getJson(QStringLiteral("/v1/me/notifications"));
  co_return NotificationPrefs::fromJson(answer);
}

QCoro::Task<NotificationPrefs> NotificationsApi::setToggle(NotificationToggle toggle, bool on) {
  Json body = Json::object();
  // The patch names a single toggle, for example {"done": false}.
  body[toStd(toggleKey(toggle))] = on;
  const Json answer = co_await client_->patchJson(QStringLiteral("/v1/me/notifications"), body);
  co_return NotificationPrefs::fromJson(answer);
}

const Provider<NotificationsApi> notificationsApiProvider([](Ref& ref) {
  return std::make_shared<NotificationsApi>(ref.watch(apiClientProvider));
});
