#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "core/di/provider.h"
#include "core/utils/lifetime_guard.h"

class ProviderContainer;

namespace di_detail {
struct Element;
}

// Keeps a provider's object alive and its listener attached; dropping it lets go of both.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> release) : release_(std::move(release)) {}
  Subscription(Subscription&& other) noexcept : release_(std::exchange(other.release_, {})) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      close();
      release_ = std::exchange(other.release_, {});
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { close(); }

  void close() {
    if (auto release = std::exchange(release_, {})) release();
  }
  bool active() const { return static_cast<bool>(release_); }

 private:
  std::function<void()> release_;
};

// Whether a new listener is called at once with the current value, or only on the next change.
enum class Fire { onChange, now };

// What one container builds for a provider in place of its own factory: start-up binds the
// application's services this way, and tests bind fakes.
struct Binding {
  const void* target;  // a provider, or a family for every member of it
  std::function<std::shared_ptr<void>(Ref&, const ProviderBase&)> build;
  std::shared_ptr<const void> hold;  // keeps a bound family member known to its family
};

// The object itself: any shared_ptr whose object is a P::Value (a fake, a subclass).
template <class P, class T>
Binding bind(const P& provider, std::shared_ptr<T> value) {
  static_assert(std::is_convertible_v<std::shared_ptr<T>, std::shared_ptr<typename P::Value>>,
                "the object is not what the provider provides");
  std::shared_ptr<typename P::Value> stored = std::move(value);
  return {&provider, [stored](Ref&, const ProviderBase&) { return std::shared_ptr<void>(stored); },
          provider.hold()};
}

// A factory run once per container, like the provider's own; it returns a shared_ptr or a value.
template <class P, class F>
Binding bindWith(const P& provider, F factory) {
  return {&provider,
          [factory](Ref& ref, const ProviderBase&) {
            return std::shared_ptr<void>(di_detail::wrap<typename P::Value>(factory(ref)));
          },
          provider.hold()};
}

// A factory for every member of a family, given the member's argument. A binding of one member
// wins over its family's.
template <class P, class Arg, class F>
Binding bindFamily(const BasicFamily<P, Arg>& family, F factory) {
  return {static_cast<const FamilyBase*>(&family),
          [&family, factory](Ref& ref, const ProviderBase& member) {
            return std::shared_ptr<void>(
                di_detail::wrap<typename P::Value>(factory(ref, *family.argumentOf(member))));
          },
          nullptr};
}

// The handle a provider's factory gets: it reads and watches other providers, and registers
// clean-up for when the object is disposed or rebuilt. It lives as long as the object it was made
// for and stays usable after that object is disposed (reads still reach the container), so a
// notifier may keep it for its whole life. Once the container is gone, reads throw.
class Ref {
 public:
  Ref(ProviderContainer& container, di_detail::Element* element);

  // The object, and a rebuild of this one when it is replaced. A watch that would make a provider
  // depend on itself throws std::logic_error.
  template <class P>
  std::shared_ptr<typename P::Value> watch(const P& provider);
  // A notifier's state, and a rebuild of this one on every publish.
  template <class N>
  typename N::State watchState(const NotifierProvider<N>& provider);
  template <class P>
  std::shared_ptr<typename P::Value> read(const P& provider);
  // For a service the object can do without: null while nothing is bound (see Unbound).
  template <class T>
  std::shared_ptr<T> tryRead(const Provider<T>& provider);
  template <class T>
  std::shared_ptr<T> tryWatch(const Provider<T>& provider);

  // Listens for as long as this object lives; fn is called as by ProviderContainer::listen.
  template <class P, class F>
  void listen(const P& provider, F fn, Fire fire = Fire::onChange);

  void onDispose(std::function<void()> fn) { disposers_.push_back(std::move(fn)); }
  // Rebuilds this object; the current one stays alive until the event loop turns, so the caller
  // may be one of its own methods.
  void invalidateSelf();
  bool mounted() const { return element_ != nullptr && static_cast<bool>(containerAlive_); }
  ProviderContainer& container() const;

 private:
  friend class ProviderContainer;
  ProviderContainer* container_;
  LifetimeGuard::Token containerAlive_;
  di_detail::Element* element_;
  std::vector<std::function<void()>> disposers_;
  std::vector<Subscription> subscriptions_;
};

namespace di_detail {
enum class Dependency { instance, state };

struct Listener {
  std::function<void()> onChange;  // called after a rebuild or a publish
  bool stateOnly;                  // true: also on publish of a notifier's state
};

struct Element {
  const ProviderBase* provider = nullptr;
  bool built = false;  // value holds this container's object (which may be null)
  std::shared_ptr<void> value;
  std::shared_ptr<Ref> ref;
  std::unordered_map<Element*, Dependency> watching;
  std::unordered_map<Element*, Dependency> watchers;
  std::unordered_map<quint64, Listener> listeners;
  QMetaObject::Connection stateConnection;
  quint64 builtOrder = 0;
  bool building = false;
  std::shared_ptr<const void> hold;  // keeps a family member known while this entry exists
};
}  // namespace di_detail

// Owns every long-lived object of the application: creates each on first use, one per
// container, rebuilds what watches a changed provider, and disposes unwatched screen state.
class ProviderContainer {
 public:
  explicit ProviderContainer(std::vector<Binding> bindings = {});
  ~ProviderContainer();
  ProviderContainer(const ProviderContainer&) = delete;
  ProviderContainer& operator=(const ProviderContainer&) = delete;

  template <class P>
  std::shared_ptr<typename P::Value> read(const P& provider) {
    return std::static_pointer_cast<typename P::Value>(ensure(provider)->value);
  }
  template <class N>
  typename N::State readState(const NotifierProvider<N>& provider) {
    return read(provider)->state();
  }
  // For a service the caller can do without: null while nothing is bound (see Unbound).
  template <class T>
  std::shared_ptr<T> tryRead(const Provider<T>& provider) {
    return isBound(provider) ? read(provider) : nullptr;
  }
  // Whether the provider has an object to build: its own factory, or a binding.
  bool isBound(const ProviderBase& provider) const;

  // The object if it exists now, without creating it.
  template <class P>
  typename P::Value* existing(const P& provider) const {
    auto it = elements_.find(&provider);
    if (it == elements_.end() || !it->second->built) return nullptr;
    return static_cast<typename P::Value*>(it->second->value.get());
  }
  bool exists(const ProviderBase& provider) const;

  // Drops the object; anything that watches or listens to it gets a fresh one. A rebuild that
  // throws is logged and leaves nothing behind: the next read builds again.
  void invalidate(const ProviderBase& provider);

  // Calls fn with the new object (a const std::shared_ptr<T>&) whenever the provider's object is
  // replaced.
  template <class T, class F>
  [[nodiscard]] Subscription listen(const Provider<T>& provider, F fn, Fire fire = Fire::onChange) {
    auto* element = ensure(provider);
    auto call = [this, &provider, fn = std::move(fn)] {
      if (auto* e = find(provider); e && e->built) fn(std::static_pointer_cast<T>(e->value));
    };
    auto sub = attach(element, {call, false});
    if (fire == Fire::now) call();
    return sub;
  }
  // Calls fn with the state (a const N::State&) on every publish, and when the notifier is
  // replaced.
  template <class N, class F>
  [[nodiscard]] Subscription listen(const NotifierProvider<N>& provider, F fn,
                                    Fire fire = Fire::onChange) {
    auto* element = ensure(provider);
    auto call = [this, &provider, fn = std::move(fn)] {
      if (auto* e = find(provider); e && e->built) fn(static_cast<N*>(e->value.get())->state());
    };
    auto sub = attach(element, {call, true});
    if (fire == Fire::now) call();
    return sub;
  }
  // Keeps the object alive without listening.
  [[nodiscard]] Subscription keep(const ProviderBase& provider);

 private:
  friend class Ref;

  di_detail::Element* find(const ProviderBase& provider) const;
  di_detail::Element* ensure(const ProviderBase& provider);
  void build(di_detail::Element* element);
  void retire(Ref& ref);
  void disposeValue(di_detail::Element* element);
  void park(std::shared_ptr<void> value);
  void removeElement(di_detail::Element* element);
  void rebuild(di_detail::Element* element);
  bool rebuildAlone(di_detail::Element* element);
  void published(di_detail::Element* element);
  void notify(di_detail::Element* element, bool statePublish);
  void callListeners(const ProviderBase* provider, bool statePublish);
  std::vector<const ProviderBase*> downstreamOf(const di_detail::Element* element,
                                                bool statePublish) const;
  bool inUse(const di_detail::Element* element) const;
  void releaseIfUnused(di_detail::Element* element);
  void scheduleRelease(di_detail::Element* element);
  Subscription attach(di_detail::Element* element, di_detail::Listener listener);
  void addDependency(di_detail::Element* dependent, di_detail::Element* dependency,
                     di_detail::Dependency kind);
  bool dependsOn(const di_detail::Element* from, const di_detail::Element* target) const;
  const Binding* bindingFor(const ProviderBase& provider) const;

  std::vector<Binding> bindings_;
  std::unordered_map<const ProviderBase*, std::unique_ptr<di_detail::Element>> elements_;
  // While above zero, disposed objects are destroyed only once the event loop turns: a notifier
  // may be disposed from inside its own publish or one of its own methods.
  int deferDestruction_ = 0;
  std::vector<std::shared_ptr<void>> parked_;
  bool drainScheduled_ = false;
  bool tearingDown_ = false;
  quint64 nextListenerId_ = 1;
  quint64 nextBuildOrder_ = 1;
  QObject guard_;
  // Last: it ends as the destructor's body finishes, before anything else goes.
  LifetimeGuard lifetime_;
};

template <class P>
std::shared_ptr<typename P::Value> Ref::watch(const P& provider) {
  auto& c = container();
  auto value = c.read(provider);
  if (element_) c.addDependency(element_, c.find(provider), di_detail::Dependency::instance);
  return value;
}

template <class N>
typename N::State Ref::watchState(const NotifierProvider<N>& provider) {
  auto& c = container();
  auto value = c.read(provider);
  if (element_) c.addDependency(element_, c.find(provider), di_detail::Dependency::state);
  return value->state();
}

template <class P>
std::shared_ptr<typename P::Value> Ref::read(const P& provider) {
  return container().read(provider);
}

template <class T>
std::shared_ptr<T> Ref::tryRead(const Provider<T>& provider) {
  return container().tryRead(provider);
}

template <class T>
std::shared_ptr<T> Ref::tryWatch(const Provider<T>& provider) {
  // Bindings are fixed for a container's life: an unbound service never appears later.
  return container().isBound(provider) ? watch(provider) : nullptr;
}

template <class P, class F>
void Ref::listen(const P& provider, F fn, Fire fire) {
  subscriptions_.push_back(container().listen(provider, std::move(fn), fire));
}
