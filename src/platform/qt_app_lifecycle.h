#pragma once

#include "core/platform/app_lifecycle.h"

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
  bool everShown_ = false;
};
