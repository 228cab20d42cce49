#include "features/notifications/data/notifications_api.h"

QCoro::Task<> NotificationsApi::registerDevice(QString token, QString platform, QString locale) {
  Json body = Json::object();
  body["token"] = toStd(token);
  body["platform"] = toStd(platform);
  body["locale"] = toStd(locale);
  co_await client_->postJson(QStringLiteral("/v1/devices"), body);
}

QCoro::Task<> NotificationsApi::unregisterDevice(QString token) {
  co_await client_->deleteRequest(QStringLiteral("/v1/devices/") +
                                  QString::fromLatin1(QUrl::toPercentEncoding(token)));
}

QCoro::Task<> NotificationsApi::reportPresence(bool foreground, QString platform,
                                               std::optional<QString> source,
                                               std::optional<QString> pushKind) {
  Json body = Json::object();
  body["state"] = foreground ? "foreground" : "background";
  if (source) body["source"] = toStd(*source);
  if (pushKind) body["pushKind"] = toStd(*pushKind);
  body["platform"] = toStd(platform);
  co_await client_->postJson(QStringLiteral("/v1/presence"), body);
}
