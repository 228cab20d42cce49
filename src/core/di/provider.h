#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>

class Ref;
class ProviderBase;

// What a provider's object does once nothing watches or listens to it any more.
enum class Lifetime {
  keepAlive,     // lives as long as its container (services, API objects)
  whileWatched,  // disposed when its last watcher or listener goes (screen state, families)
};

// What a family is to its members: it counts who uses each member (a container's entry for it,
// or a binding) and forgets a member once nobody does.
class FamilyBase {
 public:
  FamilyBase() = default;
  virtual ~FamilyBase() = default;
  FamilyBase(const FamilyBase&) = delete;
  FamilyBase& operator=(const FamilyBase&) = delete;

 protected:
  friend class ProviderBase;
  virtual void hold(const ProviderBase& member) const = 0;
  virtual void release(const ProviderBase& member) const = 0;
};

// The factory of a provider that has no object of its own: start-up binds one, tests bind a
// fake. Reading it while nothing is bound is a wiring fault (std::logic_error, never caught);
// code that can do without the service asks with tryRead and gets null.
struct Unbound {
  const char* name;
};

// Describes how to build one object of a container. Providers are global constants, declared in
// headers and defined in .cpp files; their identity is their address (a family hands out one
// descriptor per argument, kept while anything uses it).
class ProviderBase {
 public:
  ProviderBase(Lifetime lifetime, const FamilyBase* family)
      : lifetime_(lifetime), family_(family) {}
  virtual ~ProviderBase() = default;
  ProviderBase(const ProviderBase&) = delete;
  ProviderBase& operator=(const ProviderBase&) = delete;

  Lifetime lifetime() const { return lifetime_; }
  // The family this provider belongs to, or null.
  const FamilyBase* family() const { return family_; }
  // Whether the provider has no object unless one is bound (see Unbound).
  bool needsBinding() const { return unboundName_ != nullptr; }

  // Keeps a family member known to its family for as long as the handle lives; null (and not
  // needed) for a provider of its own.
  std::shared_ptr<const void> hold() const {
    if (!family_) return nullptr;
    family_->hold(*this);
    return std::shared_ptr<const void>(static_cast<const void*>(this),
                                       [family = family_](const void* member) {
                                         family->release(*static_cast<const ProviderBase*>(member));
                                       });
  }

  virtual std::shared_ptr<void> build(Ref& ref) const = 0;
  // For notifier providers: the object whose changed() signal publishes a new state.
  virtual class NotifierBase* notifierOf(const std::shared_ptr<void>&) const { return nullptr; }

 protected:
  explicit ProviderBase(Unbound unbound)
      : lifetime_(Lifetime::keepAlive), family_(nullptr), unboundName_(unbound.name) {}

 private:
  Lifetime lifetime_;
  const FamilyBase* family_;
  const char* unboundName_ = nullptr;
};

// A state holder whose every publish is a change, even when the new state equals the old.
class NotifierBase : public QObject {
  Q_OBJECT
 signals:
  void changed();
};

template <class S>
class Notifier : public NotifierBase {
 public:
  using State = S;
  const S& state() const { return state_; }

 protected:
  explicit Notifier(S initial = S{}) : state_(std::move(initial)) {}
  void setState(S next) {
    state_ = std::move(next);
    emit changed();
  }

 private:
  S state_;
};

// A value held in a provider: a setting screens change, or a value a factory computes from the
// providers it watches. It publishes only when the value changes.
template <class T>
class ValueNotifier final : public Notifier<T> {
 public:
  explicit ValueNotifier(T initial = T{}) : Notifier<T>(std::move(initial)) {}
  void set(T value) {
    if (!(value == this->state())) this->setState(std::move(value));
  }
};

namespace di_detail {
template <class T, class R>
std::shared_ptr<T> wrap(R&& result) {
  if constexpr (std::is_convertible_v<std::decay_t<R>, std::shared_ptr<T>>)
    return std::shared_ptr<T>(std::forward<R>(result));
  else
    return std::make_shared<T>(std::forward<R>(result));
}
}  // namespace di_detail

// A provider of one object. Its factory returns either a shared_ptr<T> or a T by value.
template <class T>
class Provider : public ProviderBase {
 public:
  using Value = T;
  using Factory = std::function<std::shared_ptr<T>(Ref&)>;

  template <class F>
  explicit Provider(F factory, Lifetime lifetime = Lifetime::keepAlive,
                    const FamilyBase* family = nullptr)
      : ProviderBase(lifetime, family),
        factory_([f = std::move(factory)](Ref& ref) { return di_detail::wrap<T>(f(ref)); }) {}
  explicit Provider(Unbound unbound)
      : ProviderBase(unbound), factory_([name = unbound.name](Ref&) -> std::shared_ptr<T> {
          throw std::logic_error(std::string(name) + " is not bound");
        }) {}

  std::shared_ptr<void> build(Ref& ref) const override { return factory_(ref); }

 private:
  Factory factory_;
};

// A provider of a notifier: N derives from Notifier<State>.
template <class N>
class NotifierProvider : public ProviderBase {
 public:
  using Value = N;
  using State = typename N::State;
  using Factory = std::function<std::shared_ptr<N>(Ref&)>;

  explicit NotifierProvider(Factory factory, Lifetime lifetime = Lifetime::keepAlive,
                            const FamilyBase* family = nullptr)
      : ProviderBase(lifetime, family), factory_(std::move(factory)) {}

  std::shared_ptr<void> build(Ref& ref) const override { return factory_(ref); }
  NotifierBase* notifierOf(const std::shared_ptr<void>& value) const override {
    return static_cast<N*>(value.get());
  }

 private:
  Factory factory_;
};

// One provider per argument, made on first use and forgotten once nothing uses it (no container
// holds an object or a listener for it, and no binding names it); the objects they build are
// disposed when nothing watches them. A member is asked for afresh at each use: one nothing uses
// may be forgotten as soon as another member is made.
template <class P, class Arg>
class BasicFamily : public FamilyBase {
 public:
  using Element = P;
  using Value = typename P::Value;
  using Factory = std::function<std::shared_ptr<Value>(Ref&, const Arg&)>;

  template <class F>
  explicit BasicFamily(F factory, Lifetime lifetime = Lifetime::whileWatched)
      : lifetime_(lifetime), factory_([f = std::move(factory)](Ref& ref, const Arg& arg) {
          return di_detail::wrap<Value>(f(ref, arg));
        }) {}

  const P& operator()(const Arg& arg) const {
    auto it = members_.find(arg);
    if (it == members_.end()) {
      forgetUnused();
      auto member = std::make_unique<P>([this, arg](Ref& ref) { return factory_(ref, arg); },
                                        lifetime_, this);
      it = members_.emplace(arg, Entry{std::move(member), 0}).first;
      byMember_.emplace(it->second.member.get(), it);
    }
    return *it->second.member;
  }

  // The argument a member of this family was made for, or null for a stranger.
  const Arg* argumentOf(const ProviderBase& provider) const {
    auto found = byMember_.find(&provider);
    return found == byMember_.end() ? nullptr : &found->second->first;
  }

  // How many arguments have a member now.
  std::size_t size() const { return members_.size(); }

 private:
  struct Entry {
    std::unique_ptr<P> member;
    int users = 0;
  };
  using Members = std::map<Arg, Entry>;

  void hold(const ProviderBase& member) const override {
    if (auto found = byMember_.find(&member); found != byMember_.end())
      ++found->second->second.users;
  }
  void release(const ProviderBase& member) const override {
    auto found = byMember_.find(&member);
    if (found == byMember_.end()) return;
    auto entry = found->second;
    if (--entry->second.users > 0) return;
    byMember_.erase(found);
    members_.erase(entry);
  }
  // Members made only to be looked up (exists, existing) and never used.
  void forgetUnused() const {
    for (auto it = members_.begin(); it != members_.end();) {
      if (it->second.users > 0) {
        ++it;
        continue;
      }
      byMember_.erase(it->second.member.get());
      it = members_.erase(it);
    }
  }

  Lifetime lifetime_;
  Factory factory_;
  mutable Members members_;
  mutable std::unordered_map<const ProviderBase*, typename Members::iterator> byMember_;
};

template <class T, class Arg>
using ProviderFamily = BasicFamily<Provider<T>, Arg>;
template <class N, class Arg>
using NotifierFamily = BasicFamily<NotifierProvider<N>, Arg>;
