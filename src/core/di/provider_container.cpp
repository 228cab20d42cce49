#include "core/di/provider_container.h"

#include <QMetaObject>
#include <algorithm>
#include <unordered_set>

#include "core/errors/error_text.h"
#include "core/utils/log.h"

using di_detail::Dependency;
using di_detail::Element;
using di_detail::Listener;

namespace {

// What a container hands out: the object together with the Ref it was built with, so the Ref
// lives exactly as long as anyone holds the object.
struct Built {
  std::shared_ptr<Ref> ref;
  std::shared_ptr<void> value;  // declared last: destroyed before the Ref it may still use
};

class DeferDestruction {
 public:
  explicit DeferDestruction(int& depth) : depth_(depth) { ++depth_; }
  ~DeferDestruction() { --depth_; }
  DeferDestruction(const DeferDestruction&) = delete;
  DeferDestruction& operator=(const DeferDestruction&) = delete;

 private:
  int& depth_;
};

}  // namespace

Ref::Ref(ProviderContainer& container, di_detail::Element* element)
    : container_(&container), containerAlive_(container.lifetime_.token()), element_(element) {}

ProviderContainer& Ref::container() const {
  if (!containerAlive_) throw std::logic_error("A provider's container is already destroyed");
  return *container_;
}

void Ref::invalidateSelf() {
  if (!mounted()) return;
  DeferDestruction defer(container_->deferDestruction_);
  container_->rebuild(element_);
}

ProviderContainer::ProviderContainer(std::vector<Binding> bindings)
    : bindings_(std::move(bindings)) {}

ProviderContainer::~ProviderContainer() {
  tearingDown_ = true;
  // Dependents go before what they watch; otherwise (and for listen-only links, which hold no
  // edge) the newest first, since a factory builds what it uses before it finishes itself.
  for (;;) {
    Element* next = nullptr;
    bool nextFree = false;
    for (auto& [provider, owned] : elements_) {
      auto* element = owned.get();
      if (!element->built) continue;
      const bool free = std::none_of(element->watchers.begin(), element->watchers.end(),
                                     [](const auto& w) { return w.first->built; });
      if (!next || (free && !nextFree) ||
          (free == nextFree && element->builtOrder > next->builtOrder)) {
        next = element;
        nextFree = free;
      }
    }
    if (!next) break;
    disposeValue(next);
  }
  parked_.clear();
  elements_.clear();
}

bool ProviderContainer::exists(const ProviderBase& provider) const {
  auto* element = find(provider);
  return element && element->built;
}

Element* ProviderContainer::find(const ProviderBase& provider) const {
  auto it = elements_.find(&provider);
  return it == elements_.end() ? nullptr : it->second.get();
}

const Binding* ProviderContainer::bindingFor(const ProviderBase& provider) const {
  for (const auto& b : bindings_)
    if (b.target == &provider) return &b;
  if (const void* family = provider.family())
    for (const auto& b : bindings_)
      if (b.target == family) return &b;
  return nullptr;
}

bool ProviderContainer::isBound(const ProviderBase& provider) const {
  return !provider.needsBinding() || bindingFor(provider) != nullptr;
}

Element* ProviderContainer::ensure(const ProviderBase& provider) {
  auto* element = find(provider);
  if (!element) {
    auto owned = std::make_unique<Element>();
    owned->provider = &provider;
    owned->hold = provider.hold();
    element = owned.get();
    elements_.emplace(&provider, std::move(owned));
  }
  if (!element->built) {
    if (element->building) throw std::logic_error("A provider depends on itself");
    // Listeners and dependents still attached here saw a rebuild fail; they get this object.
    const bool hadUsers = inUse(element);
    try {
      build(element);
    } catch (...) {
      // Undo, then let the reader see the error, whatever it is.
      if (!inUse(element)) removeElement(element);
      throw;
    }
    scheduleRelease(element);
    if (hadUsers) notify(element, false);
  }
  return element;
}

void ProviderContainer::build(Element* element) {
  element->building = true;
  auto ref = std::make_shared<Ref>(*this, element);
  std::shared_ptr<void> value;
  try {
    if (const auto* binding = bindingFor(*element->provider))
      value = binding->build(*ref, *element->provider);
    else
      value = element->provider->build(*ref);
  } catch (...) {
    // Undo, then let the reader see the error, whatever it is.
    element->building = false;
    for (auto& [dependency, kind] : element->watching) dependency->watchers.erase(element);
    element->watching.clear();
    retire(*ref);
    throw;
  }
  element->building = false;
  void* raw = value.get();
  element->value =
      std::shared_ptr<void>(std::make_shared<Built>(Built{ref, std::move(value)}), raw);
  element->ref = std::move(ref);
  element->built = true;
  element->builtOrder = nextBuildOrder_++;
  if (auto* notifier = element->provider->notifierOf(element->value)) {
    element->stateConnection = QObject::connect(notifier, &NotifierBase::changed, &guard_,
                                                [this, element] { published(element); });
  }
}

void ProviderContainer::retire(Ref& ref) {
  ref.element_ = nullptr;
  // Clean-up first, then let go of what this object listened to: it may still need those.
  auto disposers = std::exchange(ref.disposers_, {});
  for (auto it = disposers.rbegin(); it != disposers.rend(); ++it) (*it)();
  auto subscriptions = std::exchange(ref.subscriptions_, {});
  subscriptions.clear();
}

void ProviderContainer::disposeValue(Element* element) {
  if (!element->built) return;
  element->built = false;
  QObject::disconnect(element->stateConnection);
  auto watching = std::exchange(element->watching, {});
  auto ref = std::move(element->ref);
  auto value = std::move(element->value);
  if (ref) retire(*ref);
  ref.reset();
  if (deferDestruction_ > 0)
    park(std::move(value));
  else
    value.reset();
  for (auto& [dependency, kind] : watching) {
    dependency->watchers.erase(element);
    releaseIfUnused(dependency);
  }
}

void ProviderContainer::park(std::shared_ptr<void> value) {
  parked_.push_back(std::move(value));
  if (drainScheduled_) return;
  drainScheduled_ = true;
  QMetaObject::invokeMethod(
      &guard_,
      [this] {
        drainScheduled_ = false;
        auto parked = std::exchange(parked_, {});
        parked.clear();
      },
      Qt::QueuedConnection);
}

void ProviderContainer::removeElement(Element* element) {
  const ProviderBase* provider = element->provider;
  disposeValue(element);
  auto it = elements_.find(provider);
  if (it != elements_.end() && it->second.get() == element) elements_.erase(it);
}

bool ProviderContainer::inUse(const Element* element) const {
  return !element->listeners.empty() || !element->watchers.empty();
}

void ProviderContainer::releaseIfUnused(Element* element) {
  if (tearingDown_ || element->provider->lifetime() != Lifetime::whileWatched) return;
  if (inUse(element) || element->building) return;
  removeElement(element);
}

void ProviderContainer::scheduleRelease(Element* element) {
  if (element->provider->lifetime() != Lifetime::whileWatched) return;
  // Something that was only read (never watched) goes once the current event is done.
  // The hold keeps a family member's address from going to another member meanwhile.
  QMetaObject::invokeMethod(
      &guard_,
      [this, provider = element->provider, hold = element->hold] {
        if (auto* e = find(*provider)) releaseIfUnused(e);
      },
      Qt::QueuedConnection);
}

void ProviderContainer::addDependency(Element* dependent, Element* dependency, Dependency kind) {
  if (!dependency) return;
  // While building, a cycle already fails on the building flag; later watches need a search.
  if (dependency == dependent || (!dependent->building && dependsOn(dependency, dependent)))
    throw std::logic_error("A provider depends on itself");
  auto& stored = dependent->watching[dependency];
  if (kind == Dependency::state) stored = Dependency::state;
  dependency->watchers[dependent] = stored;
}

bool ProviderContainer::dependsOn(const Element* from, const Element* target) const {
  std::vector<const Element*> pending{from};
  std::unordered_set<const Element*> seen;
  while (!pending.empty()) {
    const auto* e = pending.back();
    pending.pop_back();
    if (e == target) return true;
    if (!seen.insert(e).second) continue;
    for (const auto& [dependency, kind] : e->watching) pending.push_back(dependency);
  }
  return false;
}

void ProviderContainer::invalidate(const ProviderBase& provider) {
  if (auto* element = find(provider); element && element->built) rebuild(element);
}

void ProviderContainer::rebuild(Element* element) {
  if (rebuildAlone(element)) notify(element, false);
}

bool ProviderContainer::rebuildAlone(Element* element) {
  if (element->building || !element->built) return false;
  const ProviderBase* provider = element->provider;
  // Keep the dependencies alive across the rebuild: disposing could release them.
  std::vector<Subscription> holds;
  for (auto& [dependency, kind] : element->watching)
    holds.push_back(attach(dependency, {[] {}, false}));
  disposeValue(element);
  if (!inUse(element)) {
    if (provider->lifetime() == Lifetime::whileWatched) removeElement(element);
    return false;
  }
  try {
    build(element);
  } catch (const std::exception& e) {
    // Nothing is cached; the next read tries again and its caller sees the error.
    logLine(QStringLiteral("[di] rebuilding a provider failed: ") + errorText(e));
    return false;
  }
  return true;
}

void ProviderContainer::published(Element* element) {
  DeferDestruction defer(deferDestruction_);
  notify(element, true);
}

void ProviderContainer::notify(Element* element, bool statePublish) {
  const ProviderBase* provider = element->provider;
  // Anything rebuilt from here on has already seen this change (a listener may invalidate).
  const quint64 changeOrder = nextBuildOrder_;
  callListeners(provider, statePublish);
  auto* current = find(*provider);
  if (!current || !current->built) return;
  // Everything downstream rebuilds once, after everything it watches, so that none of them
  // is built from a mix of old and new objects.
  for (const auto* dependent : downstreamOf(current, statePublish)) {
    auto* e = find(*dependent);
    if (e && e->built && e->builtOrder < changeOrder && rebuildAlone(e))
      callListeners(dependent, false);
  }
}

void ProviderContainer::callListeners(const ProviderBase* provider, bool statePublish) {
  auto* element = find(*provider);
  if (!element) return;
  std::vector<quint64> ids;
  for (const auto& [id, listener] : element->listeners)
    if (!statePublish || listener.stateOnly) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  for (auto id : ids) {
    auto* current = find(*provider);
    if (!current) return;
    auto it = current->listeners.find(id);
    if (it != current->listeners.end()) {
      auto fn = it->second.onChange;
      fn();
    }
  }
}

std::vector<const ProviderBase*> ProviderContainer::downstreamOf(const Element* element,
                                                                 bool statePublish) const {
  auto watchersOf = [](const Element* e, bool stateOnly) {
    std::vector<Element*> out;
    for (const auto& [watcher, kind] : e->watchers)
      if (!stateOnly || kind == Dependency::state) out.push_back(watcher);
    std::sort(out.begin(), out.end(),
              [](const Element* a, const Element* b) { return a->builtOrder < b->builtOrder; });
    return out;
  };
  // Depth-first post-order over the watchers, reversed: each element after all it depends on.
  std::vector<const ProviderBase*> postOrder;
  std::unordered_set<const Element*> seen;
  std::function<void(const Element*)> visit = [&](const Element* e) {
    for (auto* watcher : watchersOf(e, false))
      if (seen.insert(watcher).second) visit(watcher);
    postOrder.push_back(e->provider);
  };
  for (auto* watcher : watchersOf(element, statePublish))
    if (seen.insert(watcher).second) visit(watcher);
  return {postOrder.rbegin(), postOrder.rend()};
}

Subscription ProviderContainer::attach(Element* element, Listener listener) {
  const auto id = nextListenerId_++;
  element->listeners.emplace(id, std::move(listener));
  const ProviderBase* provider = element->provider;
  return Subscription([this, provider, id, alive = lifetime_.token()] {
    if (!alive) return;
    if (auto* e = find(*provider); e && e->listeners.erase(id) > 0) releaseIfUnused(e);
  });
}

Subscription ProviderContainer::keep(const ProviderBase& provider) {
  return attach(ensure(provider), {[] {}, false});
}
