#pragma once

#include "core/platform/connectivity.h"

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
