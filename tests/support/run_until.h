#pragma once

#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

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

namespace run_until_detail {

template <class T>
struct Outcome {
  bool finished = false;
  std::optional<std::conditional_t<std::is_void_v<T>, int, T>> result;
  std::exception_ptr error;
};

// Shares the outcome rather than pointing into the caller's frame: a task that finishes after
// its caller gave up writes into memory that is still there.
template <class T>
QCoro::Task<> drive(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      out->result = 0;
    } else {
      out->result = co_await std::move(task);
    }
  } catch (...) {
    out->error = std::current_exception();
  }
  out->finished = true;
}

}  // namespace run_until_detail

// Starts the task and runs the event loop until it has finished, calling whileWaiting (such as
// advancing the fake clock) between rounds that give real events 20 ms to arrive. Throws when the
// task has not finished within limitMs of real time, and rethrows what the task threw.
template <class T>
T await(QCoro::Task<T> task, const std::function<void()>& whileWaiting = {}, int limitMs = 10000) {
  auto out = std::make_shared<run_until_detail::Outcome<T>>();
  auto running = run_until_detail::drive(std::move(task), out);
  const auto finished = [&out] { return out->finished; };
  QDeadlineTimer deadline(limitMs);
  while (!out->finished) {
    if (deadline.hasExpired()) throw std::runtime_error("task did not finish");
    if (whileWaiting) {
      whileWaiting();
      runUntil(finished, 20);
    } else {
      runUntil(finished, static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
    }
  }
  if (out->error) std::rethrow_exception(out->error);
  if constexpr (!std::is_void_v<T>) return std::move(*out->result);
}
