#include "core/di/provider_container.h"

#include <QTimer>
#include <algorithm>

using di_detail::Dependency;
using di_detail::Element;
using di_detail::Listener;

void Ref::invalidateSelf() {
  if (element_) container_->rebuild(element_);
}

ProviderContainer::ProviderContainer(std::vector<Override> overrides)
    : overrides_(std::move(overrides)) {}

ProviderContainer::~ProviderContainer() {
  *alive_ = false;
  // Dependents were built after what they watch, so the newest goes first.
  std::vector<Element*> order;
  for (auto& [provider, element] : elements_) order.push_back(element.get());
  std::sort(order.begin(), order.end(),
            [](Element* a, Element* b) { return a->builtOrder > b->builtOrder; });
  for (auto* element : order) disposeValue(element);
  elements_.clear();
}

bool ProviderContainer::exists(const ProviderBase& provider) const {
  auto* element = find(provider);
  return element && element->value;
}

Element* ProviderContainer::find(const ProviderBase& provider) const {
  auto it = elements_.find(&provider);
  return it == elements_.end() ? nullptr : it->second.get();
}

const Override* ProviderContainer::overrideFor(const ProviderBase& provider) const {
  for (const auto& o : overrides_)
    if (o.target == &provider) return &o;
  if (provider.family())
    for (const auto& o : overrides_)
      if (o.target == provider.family()) return &o;
  return nullptr;
}

Element* ProviderContainer::ensure(const ProviderBase& provider) {
  auto* element = find(provider);
  if (!element) {
    auto owned = std::make_unique<Element>();
    owned->provider = &provider;
    element = owned.get();
    elements_.emplace(&provider, std::move(owned));
  }
  if (!element->value) {
    if (element->building) throw std::logic_error("A provider watches itself");
    try {
      build(element);
    } catch (...) {
      if (!inUse(element)) removeElement(element);
      throw;
    }
    scheduleRelease(element);
  }
  return element;
}

void ProviderContainer::build(Element* element) {
  element->building = true;
  auto ref = std::make_shared<Ref>(*this, element);
  std::shared_ptr<void> value;
  try {
    if (const auto* o = overrideFor(*element->provider))
      value = o->build(*ref, *element->provider);
    else
      value = element->provider->build(*ref);
  } catch (...) {
    element->building = false;
    ref->element_ = nullptr;
    for (auto& [dependency, kind] : element->watching) dependency->watchers.erase(element);
    element->watching.clear();
    for (auto& sub : ref->subscriptions_) sub.close();
    retiredRefs_.push_back(std::move(ref));
    throw;
  }
  element->building = false;
  element->value = std::move(value);
  element->ref = std::move(ref);
  element->builtOrder = nextBuildOrder_++;
  if (auto* notifier = element->provider->notifierOf(element->value)) {
    element->stateConnection = QObject::connect(notifier, &NotifierBase::changed, &guard_,
                                                [this, element] { published(element); });
  }
}

void ProviderContainer::disposeValue(Element* element) {
  if (!element->value && !element->ref) return;
  QObject::disconnect(element->stateConnection);
  auto watching = std::move(element->watching);
  element->watching.clear();
  auto ref = std::move(element->ref);
  auto value = std::move(element->value);
  element->value.reset();
  if (ref) {
    ref->element_ = nullptr;
    for (auto& sub : ref->subscriptions_) sub.close();
    ref->subscriptions_.clear();
    auto disposers = std::move(ref->disposers_);
    for (auto it = disposers.rbegin(); it != disposers.rend(); ++it) (*it)();
    retiredRefs_.push_back(std::move(ref));
  }
  value.reset();
  for (auto& [dependency, kind] : watching) {
    dependency->watchers.erase(element);
    releaseIfUnused(dependency);
  }
}

void ProviderContainer::removeElement(Element* element) {
  disposeValue(element);
  elements_.erase(element->provider);
}

bool ProviderContainer::inUse(const Element* element) const {
  return !element->listeners.empty() || !element->watchers.empty();
}

void ProviderContainer::releaseIfUnused(Element* element) {
  if (element->provider->lifetime() != Lifetime::whileWatched) return;
  if (inUse(element) || element->building) return;
  removeElement(element);
}

void ProviderContainer::scheduleRelease(Element* element) {
  if (element->provider->lifetime() != Lifetime::whileWatched) return;
  // Something that was only read (never watched) goes once the current event is done.
  const ProviderBase* provider = element->provider;
  QTimer::singleShot(0, &guard_, [this, provider, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.expired()) return;
    if (auto* e = find(*provider)) releaseIfUnused(e);
  });
}

void ProviderContainer::addDependency(Element* dependent, Element* dependency, Dependency kind) {
  if (!dependency) return;
  auto& stored = dependent->watching[dependency];
  if (kind == Dependency::state) stored = Dependency::state;
  dependency->watchers[dependent] = stored;
}

void ProviderContainer::invalidate(const ProviderBase& provider) {
  if (auto* element = find(provider); element && element->value) rebuild(element);
}

void ProviderContainer::rebuild(Element* element) {
  if (element->building) return;
  const ProviderBase* provider = element->provider;
  // Keep the dependencies alive across the rebuild: disposing could release them.
  std::vector<Subscription> holds;
  for (auto& [dependency, kind] : element->watching) holds.push_back(keep(*dependency->provider));
  disposeValue(element);
  if (!inUse(element)) {
    if (provider->lifetime() == Lifetime::whileWatched) elements_.erase(provider);
    return;
  }
  build(element);
  holds.clear();
  notify(element, false);
}

void ProviderContainer::published(Element* element) { notify(element, true); }

void ProviderContainer::notify(Element* element, bool statePublish) {
  const ProviderBase* provider = element->provider;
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
  auto* current = find(*provider);
  if (!current) return;
  std::vector<const ProviderBase*> dependents;
  for (const auto& [watcher, kind] : current->watchers)
    if (!statePublish || kind == Dependency::state) dependents.push_back(watcher->provider);
  for (const auto* dependent : dependents)
    if (auto* e = find(*dependent); e && e->value) rebuild(e);
}

Subscription ProviderContainer::attach(Element* element, Listener listener) {
  const auto id = nextListenerId_++;
  element->listeners.emplace(id, std::move(listener));
  const ProviderBase* provider = element->provider;
  return Subscription([this, provider, id, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.expired()) return;
    if (auto* e = find(*provider)) {
      e->listeners.erase(id);
      releaseIfUnused(e);
    }
  });
}

Subscription ProviderContainer::keep(const ProviderBase& provider) {
  return attach(ensure(provider), {[] {}, false});
}
