#pragma once

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "core/di/provider.h"
#include "features/apps/domain/connected_apps.h"

class ApiClient;

// What the service answered to a connect request: already connected, or the consent address.
struct ConnectReply {
  bool alreadyConnected = false;
  QString url;
  bool operator==(const ConnectReply&) const = default;
};

// One home shortcut report: which shortcut showed or was used, since when.
struct ShortcutEvent {
  QString app;
  QString kind;
  QDateTime since;
};

// The client of the service's /v1/apps endpoints. Slugs go into a path as one segment.
class AppsApi {
 public:
  explicit AppsApi(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

  // The user's apps, in the service's order.
  QCoro::Task<QList<ConnectedApp>> list();
  // The ids whose waitlist the user joined.
  QCoro::Task<QSet<QString>> waitlisted();
  // One app; none when the service knows no such app (404).
  QCoro::Task<std::optional<ConnectedApp>> get(QString slug);
  // The service's order of connectors; none on 404 or without a list.
  QCoro::Task<std::optional<QStringList>> priority();
  // Asks to connect the app (another account of it when asked).
  QCoro::Task<ConnectReply> connect(QString slug, bool another = false);
  QCoro::Task<> disconnect(QString slug);
  QCoro::Task<> joinWaitlist(QString slug);
  // Retried like a GET: the report is the same however often it arrives.
  QCoro::Task<> reportShortcuts(QList<ShortcutEvent> events);

 private:
  std::shared_ptr<ApiClient> client_;
};

extern const Provider<AppsApi> appsApiProvider;
