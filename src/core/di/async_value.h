#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "core/di/provider.h"
#include "core/errors/settle.h"
#include "core/utils/lifetime_guard.h"

// Loading, data or error. A reload keeps the previous data (and a failed reload keeps it too),
// so a screen can go on showing what it had while it waits.
template <class T>
class AsyncValue {
 public:
  static AsyncValue loading() { return AsyncValue(); }
  static AsyncValue data(T value) {
    AsyncValue v;
    v.loading_ = false;
    v.data_ = std::move(value);
    return v;
  }
  static AsyncValue error(std::exception_ptr error) {
    AsyncValue v;
    v.loading_ = false;
    v.error_ = std::move(error);
    return v;
  }

  // Loading again, with whatever data this value had.
  AsyncValue reloading() const {
    AsyncValue v = *this;
    v.loading_ = true;
    return v;
  }
  // Failed, with whatever data this value had.
  AsyncValue failed(std::exception_ptr error) const {
    AsyncValue v = *this;
    v.loading_ = false;
    v.error_ = std::move(error);
    return v;
  }

  bool isLoading() const { return loading_; }
  bool hasValue() const { return data_.has_value(); }
  bool hasError() const { return error_ != nullptr && !loading_; }
  // Pointers and references point into this value, so a temporary gives its data away instead:
  // `for (auto& c : *readState(p).valueOrNull())` would read a destroyed value.
  const T* valueOrNull() const& { return data_ ? &*data_ : nullptr; }
  const T* valueOrNull() const&& = delete;
  const T& value() const& { return *data_; }
  T value() && { return std::move(*data_); }
  std::exception_ptr error() const { return loading_ ? nullptr : error_; }

 private:
  AsyncValue() = default;
  bool loading_ = true;
  std::optional<T> data_;
  std::exception_ptr error_;
};

// A notifier whose state is loaded asynchronously. Only the newest load may publish, so a slow
// old load never overwrites a newer one.
template <class T>
class AsyncNotifier : public Notifier<AsyncValue<T>> {
 public:
  AsyncNotifier() : Notifier<AsyncValue<T>>(AsyncValue<T>::loading()) {}

 protected:
  QCoro::Task<> load(std::function<QCoro::Task<T>()> loader) {
    const auto generation = ++generation_;
    const auto alive = lifetime();
    if (!this->state().isLoading()) this->setState(this->state().reloading());
    auto [result, failure] = co_await settle(std::move(loader));
    if (!alive || generation != generation_) co_return;
    if (failure)
      this->setState(this->state().failed(failure));
    else
      this->setState(AsyncValue<T>::data(std::move(*result)));
  }
  void setData(T value) {
    ++generation_;
    this->setState(AsyncValue<T>::data(std::move(value)));
  }
  // For the subclass's own coroutines: false once the notifier is destroyed.
  LifetimeGuard::Token lifetime() const { return lifetime_.token(); }

 private:
  quint64 generation_ = 0;
  LifetimeGuard lifetime_;
};
