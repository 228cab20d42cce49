#pragma once

#include <memory>

// Tells work that outlives a call (a coroutine past a suspension, a queued callback) whether the
// object that started it still exists. The object keeps the guard as its last member, so the
// guard ends as soon as the destructor's body is done, before any other member is destroyed;
// the work keeps a token and checks it before it touches the object again:
//
//   const auto alive = lifetime_.token();
//   co_await api->list();
//   if (!alive) co_return;
//
// Widgets use QPointer instead (see CONTRIBUTING.md).
class LifetimeGuard {
 public:
  class Token {
   public:
    Token() = default;
    // True while the guard that gave it exists.
    explicit operator bool() const { return !flag_.expired(); }

   private:
    friend class LifetimeGuard;
    explicit Token(std::weak_ptr<const bool> flag) : flag_(std::move(flag)) {}
    std::weak_ptr<const bool> flag_;
  };

  LifetimeGuard() = default;
  LifetimeGuard(const LifetimeGuard&) = delete;
  LifetimeGuard& operator=(const LifetimeGuard&) = delete;

  Token token() const { return Token(flag_); }

 private:
  std::shared_ptr<const bool> flag_ = std::make_shared<const bool>(true);
};
