#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "core/di/provider.h"
#include "core/utils/clock.h"
#include "features/events/domain/live_event.h"

class ProviderContainer;

// What the stream tells the resync steps after a "ready" event.
struct StreamResync {
  bool resumed = false;  // the connection is not the stream's first
  bool resync = false;   // the service says events were missed
};

// Which feature handles which live event, and what each reloads after a gap in the stream. Each
// feature registers at start-up (wireFeatures); every stream's dispatcher reads the registrations.
// An event is read once (LiveEvent::read) and handed to the handlers of its type in the order
// they were registered. A handler touches only state that exists now
// (ProviderContainer::existing), unless the feature means an event to create it.
class LiveEvents {
 public:
  template <class T>
  using Handler = std::function<void(ProviderContainer&, const T&)>;
  using ResyncStep = std::function<void(ProviderContainer&, const StreamResync&)>;
  using TooLargeStep = std::function<void(ProviderContainer&, const AppEvent& outline)>;

  template <class T>
  void on(const LiveEvent<T>& event, std::type_identity_t<Handler<T>> handler) {
    add(event, std::move(handler), Clock::Duration::zero(), nullptr);
  }
  // As `on`, for events that may come many times a second: per key, the first of a burst goes
  // at once, then at most one per interval, always the newest; the others are dropped.
  template <class T>
  void onLatest(const LiveEvent<T>& event, Clock::Duration interval,
                std::type_identity_t<QString (*)(const T&)> keyOf,
                std::type_identity_t<Handler<T>> handler) {
    add(event, std::move(handler), interval, keyOf);
  }
  // Runs after a "ready" event that resumed the stream or asked for a resync, in registration
  // order. A step starts its reloads and returns; it handles their failures itself.
  void onResync(ResyncStep step) { resyncSteps_.push_back(std::move(step)); }
  // What reloads the subject of an event of this kind that came too large to read whole
  // (AppEvent::tooLarge): `outline` is the event with only the scalars of its data. A type with
  // none reloads what every resync step reloads. Like a resync step it starts its reloads and
  // returns.
  template <class T>
  void onTooLarge(const LiveEvent<T>& event, TooLargeStep step) {
    Route& route = routeFor(event);
    route.tooLarge.push_back(std::move(step));
  }

  // What the dispatcher finds for a type: the reading and the handlers, their data type erased.
  struct Route {
    struct Handler {
      std::function<void(ProviderContainer&, const void*)> run;
      Clock::Duration interval = Clock::Duration::zero();  // above zero: per key, as onLatest
      std::function<QString(const void*)> keyOf;
    };
    const void* kind = nullptr;  // the LiveEvent registered for the type
    std::function<std::shared_ptr<const void>(const AppEvent&)> read;
    const char* unroutable = nullptr;
    std::vector<Handler> handlers;
    std::vector<TooLargeStep> tooLarge;
  };
  // Null when nothing in this build handles the type.
  const Route* route(const QString& type) const {
    const auto it = routes_.find(type);
    return it == routes_.end() ? nullptr : &it->second;
  }
  const std::vector<ResyncStep>& resyncSteps() const { return resyncSteps_; }

 private:
  template <class T>
  Route& routeFor(const LiveEvent<T>& event) {
    Route& route = routes_[QString::fromLatin1(event.type)];
    if (!route.kind) {
      route.kind = &event;
      route.read = [read = event.read](const AppEvent& e) -> std::shared_ptr<const void> {
        std::optional<T> data = read(e);
        if (!data) return nullptr;
        return std::make_shared<const T>(std::move(*data));
      };
      route.unroutable = event.unroutable;
    } else if (route.kind != &event) {
      // Every handler of a type gets the same reading: one kind per type.
      throw std::logic_error(std::string("two kinds of live event are registered for ") +
                             event.type);
    }
    return route;
  }

  template <class T>
  void add(const LiveEvent<T>& event, Handler<T> handler, Clock::Duration interval,
           std::type_identity_t<QString (*)(const T&)> keyOf) {
    Route& route = routeFor(event);
    Route::Handler erased;
    erased.run = [handler = std::move(handler)](ProviderContainer& container, const void* data) {
      handler(container, *static_cast<const T*>(data));
    };
    erased.interval = interval;
    if (keyOf)
      erased.keyOf = [keyOf](const void* data) { return keyOf(*static_cast<const T*>(data)); };
    route.handlers.push_back(std::move(erased));
  }

  std::map<QString, Route> routes_;
  std::vector<ResyncStep> resyncSteps_;
};

// Filled by the features at start-up; empty by default.
extern const Provider<LiveEvents> liveEventsProvider;
