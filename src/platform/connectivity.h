#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

#include "core/di/provider_container.h"

// A kind of network link the platform reports; `none` means no link at all.
enum class LinkKind { none, wifi, ethernet, mobile, vpn, bluetooth, other };

QString linkKindName(LinkKind kind);

// The platform's connectivity service.
class Connectivity : public QObject {
  Q_OBJECT
 public:
  // The links the device has now. Empty when the platform cannot tell, which counts as online.
  virtual QList<LinkKind> links() const = 0;

 signals:
  void linksChanged(const QList<LinkKind>& links);
};

// Over QNetworkInformation. Without a back end the state is unknown and never changes.
class QtConnectivity final : public Connectivity {
  Q_OBJECT
 public:
  QtConnectivity();
  QList<LinkKind> links() const override;

 private:
  void report();
  QList<LinkKind> last_;
};

inline const Provider<Connectivity> connectivityPluginProvider(
    [](Ref&) -> std::shared_ptr<Connectivity> { return std::make_shared<QtConnectivity>(); });
