/*
 * Turns an object's destroyed signal into a coroutine wake-up by queueing the resume on the
 * application object.
 */
#include "core/utils/object_wait.h"

#include <QCoreApplication>
#include <coroutine>
#include <utility>

namespace {

class Destroyed {
 public:
  explicit Destroyed(QPointer<QObject> object) : object_(std::move(object)) {}

  // A pointer that is already null skips the suspension, so await_suspend has an object to connect
  // to.
  bool await_ready() const noexcept { return object_.isNull(); }
  void await_suspend(std::coroutine_handle<> waiter) const {
    QObject::connect(object_.data(), &QObject::destroyed, [waiter] {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    });
  }
  void await_resume() const noexcept {}

 private:
  QPointer<QObject> object_;
};

}  // namespace

QCoro::Task<> untilDestroyed(QPointer<QObject> object) {
  // Named: GCC 12 destroys a temporary awaiter twice.
  const Destroyed destroyed(std::move(object));
  co_await destroyed;
}
