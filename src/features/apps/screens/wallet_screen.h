#pragma once

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <functional>
#include <optional>

#include "core/di/provider_container.h"
#include "features/apps/domain/connected_apps.h"

class QVBoxLayout;

// The Link wallet's row: hidden until the service says this user has the app (and when it does
// not); "Connect" in the browser or "Remove" (asked first). Every action, and every return to the
// app, fetches the wallet again.
class LinkWalletRow final : public QWidget {
  Q_OBJECT
 public:
  explicit LinkWalletRow(ProviderContainer& container, QWidget* parent = nullptr);
  ~LinkWalletRow() override;

  bool busy() const { return busy_; }
  QCoro::Task<> connectWallet();
  QCoro::Task<> removeWallet();

 private:
  void render();
  QCoro::Task<> guard(AppAction action, std::function<QCoro::Task<>()> body);

  ProviderContainer& container_;
  bool busy_ = false;
  std::optional<ConnectedApp> shown_;
  QVBoxLayout* column_;
  QWidget* card_ = nullptr;
  Subscription sub_;
};

// The user's payment options ("/wallet"): the Link wallet, and saved cards and UPI ids announced
// but not offered yet.
class WalletScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit WalletScreen(ProviderContainer& container, QWidget* parent = nullptr);
};
