#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// What came of awaited work whose failure the caller handles itself: its value, or its error.
template <class T>
struct Settled {
  std::optional<T> value;
  std::exception_ptr error;
};

template <>
struct Settled<void> {
  std::exception_ptr error;
};

// Starts the work and awaits it, answering its outcome instead of throwing, for code that must go
// on after a failure (update its state, clean up, then rethrow or log). An error thrown while
// starting the work (such as reading a provider) is caught as well. Name the function object
// first: GCC 12 destroys a temporary one twice when the call sits inside co_await.
//   auto list = [&] { return ref_.read(apiProvider)->list(); };
//   const auto [value, failure] = co_await settle(list);
template <class Start>
requires std::is_invocable_v<Start&>
    QCoro::Task<Settled<typename std::invoke_result_t<Start&>::value_type>> settle(Start start) {
  using T = typename std::invoke_result_t<Start&>::value_type;
  Settled<T> outcome;
  try {
    if constexpr (std::is_void_v<T>)
      co_await start();
    else
      outcome.value.emplace(co_await start());
  } catch (...) {
    // Nothing is lost: the caller gets the error itself and decides.
    outcome.error = std::current_exception();
  }
  co_return outcome;
}

// The same for work already started:
//   const auto [list, failure] = co_await settle(api->list());
template <class T>
QCoro::Task<Settled<T>> settle(QCoro::Task<T> task) {
  auto start = [&task] { return std::move(task); };
  co_return co_await settle(start);
}
