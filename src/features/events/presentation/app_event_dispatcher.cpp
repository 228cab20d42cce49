/*
 * Takes each event through pulse, route, reading and handlers, in that order. A handler without an
 * interval runs at once; one with an interval gets its data through a throttle, which may run it
 * later from a timer. Those throttles are the state that outlives a dispatch, and they call back
 * into this object, so they must be disposed of before it goes. Events too large to read and gaps
 * in the stream skip the handlers and run reload steps instead.
 */
#include "features/events/presentation/app_event_dispatcher.h"

#include "core/di/core_providers.h"
#include "core/errors/error_text.h"
#include "core/utils/log.h"
#include "features/events/presentation/event_pulse.h"

AppEventDispatcher::AppEventDispatcher(ProviderContainer& container,
                                       std::shared_ptr<const LiveEvents> events)
    : container_(container), events_(std::move(events)) {}

AppEventDispatcher::~AppEventDispatcher() { dispose(); }

// The set is kept for the dispatcher's whole life, so a repeated line is written once per stream.
void AppEventDispatcher::logOnce(const QString& line) {
  if (logged_.insert(line).second) logLine(line);
}

void AppEventDispatcher::dispatch(const AppEvent& event) {
  // Comes before routing, so events that are unhandled, unreadable or too large still count as a
  // sign of life.
  if (event.subjectId && !event.subjectId->isEmpty())
    container_.read(eventPulseProvider)->beat(*event.subjectId);

  const LiveEvents::Route* route = events_ ? events_->route(event.type) : nullptr;
  if (event.tooLarge) {
    reloadTooLarge(event, route);
    return;
  }
  // A type registered only through onTooLarge has a route but no handlers, and ends here too.
  if (!route || route->handlers.empty()) {
    logOnce(QStringLiteral("[events] nothing in this build handles ") + event.type);
    return;
  }
  Data data;
  try {
    data = route->read(event);
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[events] could not read ") + event.type + QStringLiteral(": ") +
            errorText(e));
    return;
  }
  if (!data) {
    if (route->unroutable)
      logOnce(QStringLiteral("[events] ") + QString::fromUtf8(route->unroutable));
    return;
  }
  for (size_t i = 0; i < route->handlers.size(); ++i) {
    const LiveEvents::Route::Handler& handler = route->handlers[i];
    if (handler.interval <= Clock::Duration::zero()) {
      run(event.type, handler, data);
      continue;
    }
    // The index keeps two handlers of one type apart: the handler at place 1 with key "c1" uses
    // throttles_[{type, 1}]["c1"], whatever place 0 holds for "c1".
    auto& throttle = throttles_[{event.type, i}][handler.keyOf(data.get())];
    // Made on the key's first event and kept until dispose. The callback copies the type and the
    // handler because it can run after this dispatch has returned.
    if (!throttle)
      throttle = std::make_unique<LatestThrottle<Data>>(
          container_.read(clockProvider), handler.interval,
          [this, type = event.type, handler](const Data& newest) { run(type, handler, newest); });
    throttle->add(data);
  }
}

// Runs from a throttle's timer as well: nothing may escape into the event loop.
void AppEventDispatcher::run(const QString& type, const LiveEvents::Route::Handler& handler,
                             const Data& data) {
  try {
    handler.run(container_, data.get());
  } catch (const std::exception& e) {
    // C++ exceptions carry no stack trace: the type and the message say where to look.
    logLine(QStringLiteral("[events] handler failed for ") + type + QStringLiteral(": ") +
            errorText(e));
  }
}

void AppEventDispatcher::reloadTooLarge(const AppEvent& outline, const LiveEvents::Route* route) {
  if (!route || route->tooLarge.empty()) {
    // Nothing says what the event is about: reload what a gap in the stream would.
    resync(false, true);
    return;
  }
  for (const LiveEvents::TooLargeStep& step : route->tooLarge) {
    try {
      step(container_, outline);
    } catch (const std::exception& e) {
      logLine(QStringLiteral("[events] reload failed for ") + outline.type + QStringLiteral(": ") +
              errorText(e));
    }
  }
}

void AppEventDispatcher::resync(bool resumed, bool resync) {
  // Both flags are false on a stream's first connection when the service reports nothing missed,
  // so there is nothing to reload.
  if ((!resumed && !resync) || !events_) return;
  const StreamResync flags{resumed, resync};
  for (const LiveEvents::ResyncStep& step : events_->resyncSteps()) {
    try {
      step(container_, flags);
    } catch (const std::exception& e) {
      logLine(QStringLiteral("[events] resync step failed: ") + errorText(e));
    }
  }
}

void AppEventDispatcher::dispose() {
  // Calling this again finds an empty map and does nothing, so the destructor may follow an
  // explicit dispose.
  for (auto& [handler, byKey] : throttles_)
    for (auto& [key, throttle] : byKey) throttle->dispose();
  throttles_.clear();
}
