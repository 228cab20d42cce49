#include "core/di/work_pool.h"

const Provider<QThreadPool> workPoolProvider([](Ref&) {
  // Qt owns its global pool: the provider only lends it.
  return std::shared_ptr<QThreadPool>(QThreadPool::globalInstance(), [](QThreadPool*) {});
});
