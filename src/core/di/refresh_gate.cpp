#include "core/di/refresh_gate.h"

#include <QCoreApplication>
#include <QtGlobal>
#include <coroutine>
#include <exception>
#include <utility>
#include <vector>

struct RefreshGate::State {
  bool closed = false;
  bool running = false;
  quint64 started = 0;
  quint64 ended = 0;
  // The refresh to run once the running one ends: the newest ask's.
  std::function<QCoro::Task<>()> next;
  std::vector<std::coroutine_handle<>> waiting;

  // Resumes every waiting ask from the event loop, never inside the refresh that ended.
  void wakeWaiting() {
    for (const std::coroutine_handle<> waiter : std::exchange(waiting, {}))
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
  }
};

namespace {

// Suspends an ask until the end of the refresh on its way.
struct RunEnd {
  std::vector<std::coroutine_handle<>>& waiting;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiter) { waiting.push_back(waiter); }
  void await_resume() const noexcept {}
};

}  // namespace

RefreshGate::~RefreshGate() {
  if (state_) state_->closed = true;
}

QCoro::Task<> RefreshGate::run(std::function<QCoro::Task<>()> refresh) {
  if (!state_) state_ = std::make_shared<State>();
  const std::shared_ptr<State> state = state_;
  if (state->running) {
    state->next = std::move(refresh);
    const quint64 wanted = state->started + 1;
    while (state->running && state->ended < wanted) {
      // Named: GCC 12 destroys a temporary awaiter twice.
      RunEnd end{state->waiting};
      co_await end;
    }
    co_return;
  }
  state->running = true;
  state->next = std::move(refresh);
  std::exception_ptr failure;
  while (!state->closed && state->next && !failure) {
    const auto current = std::exchange(state->next, nullptr);
    ++state->started;
    try {
      co_await current();
    } catch (...) {
      failure = std::current_exception();
    }
    ++state->ended;
    state->wakeWaiting();
  }
  state->running = false;
  state->next = nullptr;
  state->wakeWaiting();
  if (failure) std::rethrow_exception(failure);
}
