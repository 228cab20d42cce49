#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

// The one result of a modal element, awaited by a coroutine. The element calls the setter once
// (later calls are ignored); the waiting coroutine resumes from the event loop, never inside the
// element's own event handler, and not at all if it was destroyed meanwhile.
template <class T>
class ResultSlot {
 public:
  ResultSlot() = default;
  ResultSlot(const ResultSlot&) = delete;
  ResultSlot& operator=(const ResultSlot&) = delete;
  ~ResultSlot() { state_->waiter = {}; }

  std::function<void(T)> setter() const {
    return [state = state_](T value) {
      if (state->value) return;
      state->value = std::move(value);
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [state] {
            if (auto waiter = std::exchange(state->waiter, {})) waiter.resume();
          },
          Qt::QueuedConnection);
    };
  }

  struct State {
    std::optional<T> value;
    std::coroutine_handle<> waiter;
  };
  struct Awaiter {
    std::shared_ptr<State> state;
    bool await_ready() const noexcept { return state->value.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { state->waiter = waiter; }
    T await_resume() { return std::move(*state->value); }
  };
  // co_await slot.wait(): the result, once the element reports it.
  Awaiter wait() const { return Awaiter{state_}; }

 private:
  std::shared_ptr<State> state_ = std::make_shared<State>();
};
