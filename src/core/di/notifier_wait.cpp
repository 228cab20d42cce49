/*
 * Turns a notifier's signals into something a coroutine can await. The waiting loop tests its
 * condition, suspends until a change or destruction, then tests again, so several changes before
 * the resumption lead to a single check of the latest state.
 */
#include "core/di/notifier_wait.h"

#include <QCoreApplication>
#include <QPointer>
#include <coroutine>
#include <memory>

namespace {

// Resumes its coroutine (from the event loop) at the notifier's next change or its destruction.
class NextChange {
 public:
  explicit NextChange(NotifierBase* notifier) : notifier_(notifier) {}

  bool await_ready() const noexcept { return notifier_ == nullptr; }
  void await_suspend(std::coroutine_handle<> waiter) {
    struct Pending {
      std::coroutine_handle<> waiter;
      QMetaObject::Connection changed;
      QMetaObject::Connection destroyed;
    };
    // Shared by both connections and the queued call, which may outlive the notifier.
    auto pending = std::make_shared<Pending>();
    pending->waiter = waiter;
    const auto wake = [pending] {
      // The first signal disconnects both, so the coroutine is resumed just once per wait.
      if (!pending->waiter) return;
      QObject::disconnect(pending->changed);
      QObject::disconnect(pending->destroyed);
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [pending] { std::exchange(pending->waiter, {}).resume(); },
          Qt::QueuedConnection);
    };
    pending->changed = QObject::connect(notifier_.data(), &NotifierBase::changed,
                                        QCoreApplication::instance(), wake);
    pending->destroyed =
        QObject::connect(notifier_.data(), &QObject::destroyed, QCoreApplication::instance(), wake);
  }
  void await_resume() const noexcept {}

 private:
  QPointer<NotifierBase> notifier_;
};

}  // namespace

QCoro::Task<bool> untilState(NotifierBase* notifier, std::function<bool()> ready) {
  QPointer<NotifierBase> watched(notifier);
  // The notifier may be destroyed while the coroutine is suspended; the guarded pointer is then
  // null and ready() is not called again.
  while (watched) {
    if (ready()) co_return true;
    // Named: GCC 12 destroys a temporary awaiter twice.
    NextChange next(watched.data());
    co_await next;
  }
  co_return false;
}
