#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>

#include <qcoro/qcorotask.h>

// Runs the event loop until done() holds or the real-time limit passes (network replies from
// the fake service arrive in real time; timers never do: they run on the fake clock).
inline bool runUntil(const std::function<bool()>& done, int limitMs = 5000) {
  QDeadlineTimer deadline(limitMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  }
  return true;
}

// Starts the task and runs the event loop until it has finished.
template <class T>
T await(QCoro::Task<T> task, const std::function<void()>& whileWaiting = {}) {
  bool finished = false;
  std::optional<std::conditional_t<std::is_void_v<T>, int, T>> result;
  std::exception_ptr error;
  auto wrapper = [&]() -> QCoro::Task<> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
        result = 0;
      } else {
        result = co_await std::move(task);
      }
    } catch (...) {
      error = std::current_exception();
    }
    finished = true;
  };
  auto running = wrapper();
  while (!finished) {
    if (whileWaiting) whileWaiting();
    if (!finished && !runUntil([&] { return finished; }, whileWaiting ? 20 : 10000)) {
      if (!whileWaiting) throw std::runtime_error("task did not finish");
    }
  }
  if (error) std::rethrow_exception(error);
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}
