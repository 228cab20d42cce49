/*
 * Provides a messaging gateway that does nothing, for use where push is not available: it has no
 * token, reports permission as unsupported and ignores messages. The provider hands out this
 * gateway as the default.
 */
#include "features/notifications/data/firebase_messaging_gateway.h"

QString toString(PushPermission permission) {
  // The enum's value is the index, so the names must keep its order, and a value without a name
  // would read past the end.
  static const char* names[] = {"undecided", "granted", "denied", "unsupported"};
  return QStringLiteral("PushPermission.") + QLatin1String(names[int(permission)]);
}

QCoro::Task<std::optional<QString>> NoopMessagingGateway::token() { co_return std::nullopt; }
QCoro::Task<PushPermission> NoopMessagingGateway::requestPermission() {
  co_return PushPermission::unsupported;
}
QCoro::Task<PushPermission> NoopMessagingGateway::currentPermission() {
  co_return PushPermission::unsupported;
}
QCoro::Task<> NoopMessagingGateway::deleteToken() { co_return; }
QCoro::Task<> NoopMessagingGateway::showForeground(PushMessage) { co_return; }

std::shared_ptr<MessagingGateway> defaultMessagingGateway() {
  return std::make_shared<NoopMessagingGateway>();
}

const Provider<MessagingGateway> messagingGatewayProvider([](Ref&) {
  return defaultMessagingGateway();
});
