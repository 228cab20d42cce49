#pragma once

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <exception>
#include <functional>
#include <memory>

// Runs pure, self-contained work (decoding a large picture) on `pool` and resumes the caller on
// its own thread, through its event loop, with the result; what the work throws is thrown there.
// The work gets its inputs by value and touches nothing shared: state stays on the UI thread, and
// the caller checks that what it serves still exists before it uses the result.
//
// Start it in a statement of its own and await the task in the next (GCC 12 destroys a temporary
// of a `co_await` expression twice):
//   auto decoding = onPool<QImage>(pool, [bytes] { return decodeSomething(bytes); });
//   QImage image = co_await std::move(decoding);
template <class T>
QCoro::Task<T> onPool(std::shared_ptr<QThreadPool> pool, std::function<T()> work) {
  auto promise = std::make_shared<QPromise<T>>();
  QFuture<T> future = promise->future();
  promise->start();
  pool->start([promise, work = std::move(work)] {
    try {
      promise->addResult(work());
    } catch (...) {  // handed on whole to the awaiting thread
      promise->setException(std::current_exception());
    }
    promise->finish();
  });
  T result = co_await future;
  co_return result;
}
