#pragma once

#include <QCoreApplication>
#include <QSemaphore>
#include <QThreadPool>
#include <memory>

// Lets the work handed to Qt's pool (pictures decode there) finish and its results reach this
// thread, each step of the way resuming on a later turn of the event loop.
inline void finishPoolWork(QThreadPool* pool = QThreadPool::globalInstance()) {
  for (int round = 0; round < 3; ++round) {
    pool->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

// A work pool of one thread that the test can hold: while held, work handed to it waits until the
// test lets it go, so a test sees what the UI thread does while a picture is still being decoded.
// Bind `pool` to workPoolProvider.
class HeldPool {
 public:
  std::shared_ptr<QThreadPool> pool = [] {
    auto made = std::make_shared<QThreadPool>();
    made->setMaxThreadCount(1);
    return made;
  }();

  HeldPool() = default;
  HeldPool(const HeldPool&) = delete;
  HeldPool& operator=(const HeldPool&) = delete;
  ~HeldPool() { letGo(); }

  // The work handed over from now on waits.
  void hold() {
    if (held_) return;
    held_ = true;
    pool->start([this] { gate_.acquire(); });
  }
  // Lets everything waiting run, and its results arrive.
  void letGo() {
    if (held_) {
      held_ = false;
      gate_.release();
    }
    finishPoolWork(pool.get());
  }
  // Lets the work handed over so far finish, unless held.
  void finish() {
    if (!held_) finishPoolWork(pool.get());
  }

 private:
  QSemaphore gate_;
  bool held_ = false;
};
