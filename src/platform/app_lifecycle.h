#pragma once

#include <QObject>
#include <memory>

#include "core/di/provider_container.h"

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

// Where the application stands: in front, behind a system dialog, hidden, paused or going away.
class AppLifecycle : public QObject {
  Q_OBJECT
 public:
  virtual AppLifecycleState state() const = 0;

 signals:
  void stateChanged(AppLifecycleState state);
};

// Follows QGuiApplication's application state and the minimised state of the windows; the end
// of the event loop is `detached`.
class QtAppLifecycle final : public AppLifecycle {
  Q_OBJECT
 public:
  QtAppLifecycle();
  AppLifecycleState state() const override { return state_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void update();
  void move(AppLifecycleState next);
  AppLifecycleState state_ = AppLifecycleState::resumed;
  bool quitting_ = false;
};

inline const Provider<AppLifecycle> appLifecycleProvider([](Ref&) -> std::shared_ptr<AppLifecycle> {
  return std::make_shared<QtAppLifecycle>();
});
