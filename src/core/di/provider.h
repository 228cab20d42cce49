#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>

class Ref;

// What a provider's object does once nothing watches or listens to it any more.
enum class Lifetime {
  keepAlive,     // lives as long as its container (services, API objects)
  whileWatched,  // disposed when its last watcher or listener goes (screen state, families)
};

// Describes how to build one object of a container. Providers are global constants; their
// identity is their address (a family hands out one stable descriptor per argument).
class ProviderBase {
 public:
  ProviderBase(Lifetime lifetime, const void* family) : lifetime_(lifetime), family_(family) {}
  virtual ~ProviderBase() = default;
  ProviderBase(const ProviderBase&) = delete;
  ProviderBase& operator=(const ProviderBase&) = delete;

  Lifetime lifetime() const { return lifetime_; }
  // The family this provider belongs to, or null.
  const void* family() const { return family_; }

  virtual std::shared_ptr<void> build(Ref& ref) const = 0;
  // For notifier providers: the object whose changed() signal publishes a new state.
  virtual class NotifierBase* notifierOf(const std::shared_ptr<void>&) const { return nullptr; }

 private:
  Lifetime lifetime_;
  const void* family_;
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
                    const void* family = nullptr)
      : ProviderBase(lifetime, family),
        factory_([f = std::move(factory)](Ref& ref) { return di_detail::wrap<T>(f(ref)); }) {}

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
                            const void* family = nullptr)
      : ProviderBase(lifetime, family), factory_(std::move(factory)) {}

  std::shared_ptr<void> build(Ref& ref) const override { return factory_(ref); }
  NotifierBase* notifierOf(const std::shared_ptr<void>& value) const override {
    return static_cast<N*>(value.get());
  }

 private:
  Factory factory_;
};

// One provider per argument, created on first use and kept for the process; the objects they
// build are disposed when nothing watches them.
template <class P, class Arg>
class BasicFamily {
 public:
  using Element = P;
  using Value = typename P::Value;
  using Factory = std::function<std::shared_ptr<Value>(Ref&, const Arg&)>;

  template <class F>
  explicit BasicFamily(F factory, Lifetime lifetime = Lifetime::whileWatched)
      : lifetime_(lifetime), factory_([f = std::move(factory)](Ref& ref, const Arg& arg) {
          return di_detail::wrap<Value>(f(ref, arg));
        }) {}
  BasicFamily(const BasicFamily&) = delete;
  BasicFamily& operator=(const BasicFamily&) = delete;

  const P& operator()(const Arg& arg) const {
    auto it = members_.find(arg);
    if (it == members_.end()) {
      auto member = std::make_unique<P>([this, arg](Ref& ref) { return factory_(ref, arg); },
                                        lifetime_, this);
      it = members_.emplace(arg, std::move(member)).first;
    }
    return *it->second;
  }

  // The argument a member of this family was made for, or null for a stranger.
  const Arg* argumentOf(const ProviderBase& provider) const {
    for (const auto& [arg, member] : members_)
      if (member.get() == &provider) return &arg;
    return nullptr;
  }

 private:
  Lifetime lifetime_;
  Factory factory_;
  mutable std::map<Arg, std::unique_ptr<P>> members_;
};

template <class T, class Arg>
using ProviderFamily = BasicFamily<Provider<T>, Arg>;
template <class N, class Arg>
using NotifierFamily = BasicFamily<NotifierProvider<N>, Arg>;
