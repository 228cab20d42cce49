#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>

#include "core/utils/one_shot.h"

// Operating-system permission prompts, one on screen at a time whichever feature asks: each waits
// for the one before it, and a failed prompt does not hold up the next.
class SystemPrompts {
 public:
  template <class T>
  static QCoro::Task<T> one(std::function<QCoro::Task<T>()> action) {
    auto previous = last();
    auto mine = std::make_shared<OneShot>();
    last() = mine;
    co_await previous->wait();
    struct Release {
      std::shared_ptr<OneShot> shot;
      ~Release() { shot->complete(); }
    } release{mine};
    if constexpr (std::is_void_v<T>) {
      co_await action();
    } else {
      T result = co_await action();
      co_return result;
    }
  }

 private:
  static std::shared_ptr<OneShot>& last() {
    static std::shared_ptr<OneShot> shot = [] {
      auto done = std::make_shared<OneShot>();
      done->complete();
      return done;
    }();
    return shot;
  }
};
