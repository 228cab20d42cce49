#include "core/errors/detach.h"

#include "core/errors/uncaught_errors.h"

namespace {

// Owns the task in its frame, which lives until the task ends.
QCoro::Task<> watch(QCoro::Task<> task, const char* where) {
  try {
    co_await std::move(task);
  } catch (...) {
    // Nobody awaits this work, so whatever escapes it is reported here or never.
    reportAsyncError({std::current_exception(), QString(), where});
  }
}

}  // namespace

void detach(QCoro::Task<> task, const char* where) {
  // The returned task is dropped on purpose: its frame frees itself when the work ends.
  (void)watch(std::move(task), where);
}
