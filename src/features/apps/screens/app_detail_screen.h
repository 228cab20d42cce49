#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/di/provider_container.h"
#include "features/apps/domain/connected_apps.h"

class QVBoxLayout;

// Whether the signed-in user's record turns the multi-account views on; false while it loads,
// failed or lacks the switch.
extern const Provider<bool> multiAccountOnProvider;

// One app's page ("/apps/:slug"): its logo, name and state, its accounts, what Brivo can use,
// Gmail's inbox controls, and connect or disconnect (asked first). A slug the service does not
// list reads "That app isn't available." once the list has loaded.
class AppDetailScreen final : public QWidget {
  Q_OBJECT
 public:
  static constexpr auto kUnavailable = "That app isn't available.";

  AppDetailScreen(ProviderContainer& container, QString slug, QWidget* parent = nullptr);
  ~AppDetailScreen() override;

  const QString& slug() const { return slug_; }
  bool busy() const { return busy_; }
  QCoro::Task<> connectApp();
  QCoro::Task<> disconnectApp();

 private:
  void render();
  QWidget* detail(const ConnectedApp& app);
  QWidget* oneAccount(const ConnectedApp& app);
  QCoro::Task<> guarded(AppAction action, QString name, std::function<QCoro::Task<>()> step);
  void setBusy(bool busy);

  ProviderContainer& container_;
  QString slug_;
  bool busy_ = false;
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
  std::vector<Subscription> subs_;
};
