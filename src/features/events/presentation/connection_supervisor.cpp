/*
 * Drives the event stream from two signals, the application's lifecycle and the network links.
 * inBackground_ links them: the lifecycle sets it and stops the stream, and while it is set a
 * network change does not reconnect. Returning from the background and changing networks both
 * start the quiet window before touching the stream. The stream is looked up each time, because it
 * is null while nobody is signed in.
 */
#include "features/events/presentation/connection_supervisor.h"

#include "core/auth/session_state.h"
#include "core/di/core_providers.h"
#include "features/events/presentation/events_controller.h"

void ReconnectQuietNotifier::begin() {
  timer_ = clock_->singleShot(kQuietWindow, [this] {
    timer_ = TimerHandle();
    setState(false);
  });
  setState(true);
}

const NotifierProvider<ReconnectQuietNotifier> reconnectQuietProvider([](Ref& ref) {
  return std::make_shared<ReconnectQuietNotifier>(ref.watch(clockProvider));
});

ConnectionSupervisor::ConnectionSupervisor(Ref& ref) : ref_(ref) {
  auto lifecycle = ref.read(appLifecycleProvider);
  connect(lifecycle.get(), &AppLifecycle::stateChanged, this, &ConnectionSupervisor::onLifecycle);
  ref.listen(networkLinksProvider, [this](const std::optional<LinkSet>& next) {
    const auto previous = std::exchange(links_, next);
    onNetwork(previous, next);
  });
  // Gives the first change a previous value to compare with; if none is known yet, the first
  // report only sets the baseline.
  links_ = ref.container().readState(networkLinksProvider);
}

void ConnectionSupervisor::onLifecycle(AppLifecycleState state) {
  auto stream = ref_.read(eventsConnectionProvider);
  switch (state) {
    case AppLifecycleState::resumed:
      if (inBackground_) {
        inBackground_ = false;
        ref_.read(reconnectQuietProvider)->begin();
        if (stream) auto resuming = stream->resume();
        ref_.read(meRecordTargetsProvider)->invalidate(ref_.container());
      } else if (stream && stream->status() != EventsStatus::connected) {
        stream->reconnectNow();
      }
      break;
    case AppLifecycleState::inactive:
      break;
    case AppLifecycleState::hidden:
    case AppLifecycleState::paused:
    case AppLifecycleState::detached:
      // Several of these states can follow one another on the way out; only the first stops the
      // stream.
      if (inBackground_) break;
      inBackground_ = true;
      if (stream) stream->stop();
      break;
  }
}

void ConnectionSupervisor::onNetwork(const std::optional<LinkSet>& previous,
                                     const std::optional<LinkSet>& next) {
  // Learning the links for the first time, or losing track of them, is not a network change.
  if (!previous || !next) return;
  ref_.read(reconnectQuietProvider)->begin();
  // The quiet window has begun even so; the reconnect is left to the next change that brings a
  // link, or to the return from the background.
  if (isOffline(next) || inBackground_) return;
  if (auto stream = ref_.read(eventsConnectionProvider)) stream->reconnectNow();
  ref_.read(meRecordTargetsProvider)->invalidateIfFailed(ref_.container());
}

const Provider<ConnectionSupervisor> connectionSupervisorProvider([](Ref& ref) {
  return std::make_shared<ConnectionSupervisor>(ref);
});
