/*
 * Watches whether a working conversation still receives events. One timer carries the whole cycle:
 * a pulse during work, or the start of work, arms it afresh, and whenever it runs out the client
 * is nudged and the timer armed again until the thread stops working. The published state turns
 * true only from the second silent look on, and only while the event stream is down.
 */
#include "features/conversations/presentation/providers/thread_watchdog.h"

#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/conversations/presentation/providers/thread_provider.h"
#include "features/events/presentation/event_pulse.h"
#include "features/events/presentation/events_controller.h"
#include "features/tasks/presentation/providers/browser_task_provider.h"

const NotifierFamily<ThreadStallNotifier, QString> threadStallProvider([](Ref& ref,
                                                                          const QString& id) {
  return std::make_shared<ThreadStallNotifier>(ref, id);
});

ThreadStallNotifier::ThreadStallNotifier(Ref& ref, QString conversationId)
    : Notifier(false), ref_(ref), id_(std::move(conversationId)), clock_(ref.read(clockProvider)) {
  ref.watchState(currentUidProvider);
  ref.listen(eventsStatusProvider, [this](const EventsStatus& status) {
    if (status == EventsStatus::connected) setStalled(false);
  });
  const auto unsubscribe = ref.read(eventPulseProvider)->listen(id_, [this] { heard(); });
  ref.onDispose([this, unsubscribe] {
    unsubscribe();
    timer_.cancel();
  });
  ref.listen(threadProvider(id_), [this](const ThreadState& thread) {
    const bool working = thread.isWorking();
    // The thread also changes without starting or stopping work, and such a change must not touch
    // the timer.
    if (working == working_) return;
    working_ = working;
    silentOnce_ = false;
    if (working) {
      arm();
    } else {
      timer_.cancel();
      setStalled(false);
    }
  });
  // A thread already at work when this is built needs its timer started here, since the listener
  // above acts only when the flag differs from working_.
  working_ = ref.container().readState(threadProvider(id_)).isWorking();
  if (working_) arm();
}

void ThreadStallNotifier::arm(Clock::Duration delay) {
  timer_ = clock_->singleShot(delay, [this] { silent(); });
}

void ThreadStallNotifier::heard() {
  silentOnce_ = false;
  if (working_) arm();
  setStalled(false);
}

// With the stream down and nothing heard, the first look comes at 20 s and reconnects, the second
// at 120 s (20 + 100) publishes the stall, and later ones follow every 20 s. A pulse in between
// clears silentOnce_, so the count starts over.
void ThreadStallNotifier::silent() {
  const bool first = !silentOnce_;
  if (!first && !streamUp()) setStalled(true);
  nudge(first);
  silentOnce_ = true;
  arm(first ? Clock::Duration(kAfterFirstNudge) : Clock::Duration(kLaterSilence));
}

void ThreadStallNotifier::nudge(bool first) {
  ProviderContainer& container = ref_.container();
  if (first && !streamUp())
    if (auto* connection = container.existing(eventsConnectionProvider)) connection->reconnectNow();
  if (auto* thread = container.existing(threadProvider(id_)))
    detach(thread->refresh(), "thread refresh");
  if (auto* task = container.existing(browserTaskProvider(id_)); task && task->state())
    task->refreshSoon(true);
}

bool ThreadStallNotifier::streamUp() const {
  auto* status = ref_.container().existing(eventsStatusProvider);
  return status && status->state() == EventsStatus::connected;
}
