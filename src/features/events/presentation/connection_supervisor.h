#pragma once

#include <QObject>
#include <chrono>
#include <memory>
#include <optional>

#include "core/di/provider_container.h"
#include "core/network/connectivity.h"
#include "core/platform/app_lifecycle.h"
#include "core/utils/clock.h"

// True during the quiet window after a return from the background or a network change, while
// the connection banner keeps from reporting a reconnecting stream.
class ReconnectQuietNotifier : public Notifier<bool> {
 public:
  static constexpr std::chrono::milliseconds kQuietWindow = std::chrono::seconds(45);

  explicit ReconnectQuietNotifier(std::shared_ptr<Clock> clock)
      : Notifier(false), clock_(std::move(clock)) {}

  // Starts the window, or starts it again.
  void begin();

 private:
  std::shared_ptr<Clock> clock_;
  TimerHandle timer_;
};

extern const NotifierProvider<ReconnectQuietNotifier> reconnectQuietProvider;

// Closes the stream while the application is in the background, resumes it on return and
// reconnects at once after a network change.
class ConnectionSupervisor : public QObject {
  Q_OBJECT
 public:
  explicit ConnectionSupervisor(Ref& ref);

  bool inBackground() const { return inBackground_; }

 private:
  void onLifecycle(AppLifecycleState state);
  void onNetwork(const std::optional<LinkSet>& previous, const std::optional<LinkSet>& next);

  Ref& ref_;
  bool inBackground_ = false;
  std::optional<LinkSet> links_;
};

extern const Provider<ConnectionSupervisor> connectionSupervisorProvider;
