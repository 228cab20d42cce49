#pragma once

#include "core/platform/connectivity.h"

// Over QNetworkInformation. Until `start` (and without a back end) the state is unknown, which
// counts as online. Loading the back end reads plug-ins and asks the system's network monitor, so
// the program starts it once its first frame is on screen.
class QtConnectivity final : public Connectivity {
  Q_OBJECT
 public:
  // Loads the back end and reports the links it knows, if they differ from unknown. Once only.
  void start();
  QList<LinkKind> links() const override;

 private:
  void report();
  bool started_ = false;
  QList<LinkKind> last_;
};
