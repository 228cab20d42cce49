/*
 * Defines the boundary between push handling and the platform's push service. Requests go out
 * through virtual calls, mostly coroutines, while token refreshes, taps and messages received in
 * the foreground come back as signals. PushMessage carries the payload in both directions, and the
 * no-op class stands in where the platform offers no push.
 */
#pragma once

#include <qcoro/qcorotask.h>

#include <QMap>
#include <QObject>
#include <QString>
#include <optional>

enum class PushPermission { undecided, granted, denied, unsupported };
QString toString(PushPermission permission);

// One push notification as the gateway delivers it.
struct PushMessage {
  std::optional<QString> title;
  std::optional<QString> body;
  QMap<QString, QString> data;
  bool openedByUser = false;

  // Tells a missing key from an empty value: a push with conversationId "" gives an engaged
  // optional holding an empty string, so callers must still check the id's form.
  std::optional<QString> conversationId() const {
    return data.contains(QStringLiteral("conversationId"))
               ? std::optional(data.value(QStringLiteral("conversationId")))
               : std::nullopt;
  }
  // A campaign push sent through the analytics service.
  bool fromPostHog() const { return data.contains(QStringLiteral("posthog")); }
};

// The platform's push service.
class MessagingGateway : public QObject {
  Q_OBJECT
 public:
  virtual QCoro::Task<std::optional<QString>> token() = 0;
  // Synchronous, unlike its neighbours; PushController asks for it on each start, once permission
  // and registration are dealt with.
  virtual std::optional<PushMessage> launchTap() = 0;
  virtual QCoro::Task<PushPermission> requestPermission() = 0;
  virtual QCoro::Task<PushPermission> currentPermission() = 0;
  virtual QCoro::Task<> deleteToken() = 0;
  virtual QCoro::Task<> showForeground(PushMessage message) = 0;

 signals:
  void tokenRefreshed(const QString& token);
  void tapped(const PushMessage& message);
  void foregroundMessage(const PushMessage& message);
};

// Where the platform has no push service: no token, no permission, no message.
class NoopMessagingGateway final : public MessagingGateway {
  Q_OBJECT
 public:
  QCoro::Task<std::optional<QString>> token() override;
  std::optional<PushMessage> launchTap() override { return std::nullopt; }
  QCoro::Task<PushPermission> requestPermission() override;
  QCoro::Task<PushPermission> currentPermission() override;
  QCoro::Task<> deleteToken() override;
  QCoro::Task<> showForeground(PushMessage message) override;
};
