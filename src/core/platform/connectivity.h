#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

#include "core/di/provider.h"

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

// Start-up binds Qt's network information; the default never knows, which counts as online.
extern const Provider<Connectivity> connectivityPluginProvider;
