#pragma once

#include <QObject>
#include <memory>

#include "core/di/provider.h"

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

// Where the application stands: in front, behind a system dialog, hidden, paused or going away.
class AppLifecycle : public QObject {
  Q_OBJECT
 public:
  virtual AppLifecycleState state() const = 0;

 signals:
  void stateChanged(AppLifecycleState state);
};

// Always in front: for state that lives without a window (tests, tools).
class FixedAppLifecycle final : public AppLifecycle {
  Q_OBJECT
 public:
  AppLifecycleState state() const override { return AppLifecycleState::resumed; }
};

// Start-up binds the application's own; the default never leaves the foreground.
extern const Provider<AppLifecycle> appLifecycleProvider;
