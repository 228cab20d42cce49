#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

#include "core/di/provider_container.h"
#include "core/navigation/navigator.h"

class QWidget;

// The navigator of a screen, followed by a guarded pointer: once it has gone, the application's
// stands in, so work that outlives the screen (a request it started) still navigates safely.
class WaGuardedNavigator final : public Navigator {
 public:
  WaGuardedNavigator(QObject* shown, std::shared_ptr<Navigator> app)
      : shown_(shown), app_(std::move(app)) {}

  void go(const QString& location) override { use().go(location); }
  void push(const QString& location) override { use().push(location); }
  QCoro::Task<> pushAndWait(QString location) override {
    return use().pushAndWait(std::move(location));
  }
  bool canPop() const override { return use().canPop(); }
  void pop() override { use().pop(); }
  void back(const QString& fallback) override { use().back(fallback); }
  void remove(const QWidget* screen) override { use().remove(screen); }
  QString location() const override { return use().location(); }

 private:
  Navigator& use() const {
    if (auto* navigator = dynamic_cast<Navigator*>(shown_.data())) return *navigator;
    return *app_;
  }

  QPointer<QObject> shown_;
  std::shared_ptr<Navigator> app_;
};

// The navigator that shows the screen, else the application's; safe to keep past the screen.
inline std::shared_ptr<Navigator> waNavigator(QWidget* screen, ProviderContainer& container) {
  std::shared_ptr<Navigator> app = container.read(navigatorProvider);
  if (auto* shown = dynamic_cast<QObject*>(Navigator::of(screen)))
    return std::make_shared<WaGuardedNavigator>(shown, std::move(app));
  return app;
}
