#pragma once

#include <qcoro/qcorotask.h>

#include <QWidget>

#include "core/di/provider_container.h"

class DeliveringToBar;

// Where deliveries go, under the home and thread headers: a saved place or the live location,
// with the switch to the live location. Until a delivery picker is bound it shows nothing.
class DeliveringTo final : public QWidget {
  Q_OBJECT
 public:
  explicit DeliveringTo(ProviderContainer& container, QWidget* parent = nullptr);

  bool isBusy() const { return busy_; }
  // Null while nothing is shown.
  DeliveringToBar* bar() const { return bar_; }

 private:
  void render();
  QCoro::Task<> toggleLive();

  ProviderContainer& container_;
  bool busy_ = false;
  DeliveringToBar* bar_ = nullptr;
  Subscription target_;
  Subscription defaultPlace_;
};
