#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "core/di/provider_container.h"

// The root of the running application. It owns the provider container, keeps the
// application-wide services alive for the life of the process, shows the service's notices as
// toasts and hosts the router's pages.
class BrivoApp : public QWidget {
  Q_OBJECT
 public:
  explicit BrivoApp(std::unique_ptr<ProviderContainer> container, QWidget* parent = nullptr);
  ~BrivoApp() override;

  ProviderContainer& container() { return *container_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::unique_ptr<ProviderContainer> container_;
  std::vector<Subscription> kept_;
};
