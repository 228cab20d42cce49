#pragma once

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <memory>
#include <optional>
#include <set>

#include "core/di/provider_container.h"
#include "core/platform/connectivity.h"
#include "core/utils/lifetime_guard.h"

using LinkSet = std::set<LinkKind>;

// Offline only when the links are known, there is at least one, and every one is `none`; not
// knowing yet and an empty set both count as online.
bool isOffline(const std::optional<LinkSet>& links);

// The device's network links as the application reads them.
class ConnectivityGateway : public QObject {
  Q_OBJECT
 public:
  virtual QCoro::Task<QList<LinkKind>> check() = 0;

 signals:
  void changed(const QList<LinkKind>& links);
  void failed(const QString& error);
};

// Over the platform's connectivity plug-in.
class PluginConnectivityGateway final : public ConnectivityGateway {
  Q_OBJECT
 public:
  explicit PluginConnectivityGateway(std::shared_ptr<Connectivity> plugin);
  QCoro::Task<QList<LinkKind>> check() override;

 private:
  std::shared_ptr<Connectivity> plugin_;
};

extern const Provider<ConnectivityGateway> connectivityGatewayProvider;

// The current set of link kinds; nothing until the first answer.
class NetworkLinksNotifier : public Notifier<std::optional<LinkSet>> {
 public:
  explicit NetworkLinksNotifier(std::shared_ptr<ConnectivityGateway> gateway);
  ~NetworkLinksNotifier() override;

 private:
  QCoro::Task<> firstCheck(LifetimeGuard::Token alive);
  void apply(const QList<LinkKind>& links);

  std::shared_ptr<ConnectivityGateway> gateway_;
  // A change that arrives before the first check answers is newer than that answer.
  bool changeSeen_ = false;
  LifetimeGuard lifetime_;  // last: it ends before the other members go
};

extern const NotifierProvider<NetworkLinksNotifier> networkLinksProvider;

extern const Provider<bool> deviceOfflineProvider;
