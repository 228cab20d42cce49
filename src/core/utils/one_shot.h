#pragma once

#include <coroutine>
#include <vector>

// A signal that completes once and that coroutines can wait for. Waiters resume on the next turn
// of the event loop, never inside complete(), so the code that completes it may go on safely.
// Keep it alive (a shared_ptr in the waiting coroutine) for as long as anyone waits.
class OneShot {
 public:
  OneShot() = default;
  OneShot(const OneShot&) = delete;
  OneShot& operator=(const OneShot&) = delete;

  void complete();
  bool isComplete() const { return done_; }

  struct Awaiter {
    OneShot& shot;
    bool await_ready() const noexcept { return shot.done_; }
    void await_suspend(std::coroutine_handle<> waiter) { shot.waiters_.push_back(waiter); }
    void await_resume() const noexcept {}
  };
  Awaiter wait() { return Awaiter{*this}; }

 private:
  bool done_ = false;
  std::vector<std::coroutine_handle<>> waiters_;
};
