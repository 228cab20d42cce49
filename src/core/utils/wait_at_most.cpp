#include "core/utils/wait_at_most.h"

#include <qcoro/qcorosignal.h>

#include <memory>

namespace {

struct Race {
  WaitFlag flag;
  bool done = false;
  bool timedOut = false;
  std::exception_ptr error;
};

// Never throws: whatever the task throws is the race's, for the waiter to rethrow. A failure after
// the time-out is dropped; the waiter has already given up on the task.
QCoro::Task<> runInto(QCoro::Task<> task, std::shared_ptr<Race> race) {
  try {
    co_await std::move(task);
  } catch (...) {
    // Handed to the waiter as it is.
    race->error = std::current_exception();
  }
  race->done = true;
  emit race->flag.raised();
}

}  // namespace

QCoro::Task<bool> waitAtMost(QCoro::Task<> task, Clock& clock, Clock::Duration limit) {
  auto race = std::make_shared<Race>();
  // Not detach(): this sits below core/errors, and runInto cannot fail.
  (void)runInto(std::move(task), race);
  auto timer = clock.singleShot(limit, [race] {
    race->timedOut = true;
    emit race->flag.raised();
  });
  while (!race->done && !race->timedOut) co_await qCoro(&race->flag, &WaitFlag::raised);
  if (!race->done) co_return false;
  if (race->error) std::rethrow_exception(race->error);
  co_return true;
}
