#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include "core/di/provider_container.h"
#include "core/utils/clock.h"

// Notices an open conversation that works but has gone silent: the event stream is down or an
// event was lost. It nudges the client back into step (reconnects the stream once, reloads the
// thread and the running browser task) and, while the silence lasts with the stream down, says
// the thread is stalled.
class ThreadStallNotifier final : public Notifier<bool> {
  Q_OBJECT
 public:
  // The service usually sends something for a working conversation within this.
  static constexpr auto kFirstSilence = std::chrono::seconds(20);
  // A reconnect takes a while to bring the events back: the next look is later.
  static constexpr auto kAfterFirstNudge = std::chrono::seconds(100);
  static constexpr auto kLaterSilence = std::chrono::seconds(20);

  ThreadStallNotifier(Ref& ref, QString conversationId);

 private:
  void arm(Clock::Duration delay = kFirstSilence);
  void heard();
  void silent();
  void nudge(bool first);
  bool streamUp() const;
  void setStalled(bool stalled) {
    if (stalled != state()) setState(stalled);
  }

  Ref& ref_;
  QString id_;
  std::shared_ptr<Clock> clock_;
  TimerHandle timer_;
  bool working_ = false;
  bool silentOnce_ = false;
};

extern const NotifierFamily<ThreadStallNotifier, QString> threadStallProvider;
