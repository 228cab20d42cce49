#pragma once

#include <qcoro/qcorotask.h>

#include <utility>

// Starts work that nobody awaits ("fire and forget"). The task runs on until it ends; an
// exception that escapes it is logged with `where` (a literal naming the work, such as
// "push: report presence") and reported as an uncaught error, instead of vanishing with the task.
// Errors the work expects are caught inside it; this is the net under them.
void detach(QCoro::Task<> task, const char* where);

namespace detach_detail {
template <class T>
QCoro::Task<> withoutResult(QCoro::Task<T> task) {
  co_await std::move(task);
}
}  // namespace detach_detail

// Work whose result nobody reads.
template <class T>
void detach(QCoro::Task<T> task, const char* where) {
  detach(detach_detail::withoutResult(std::move(task)), where);
}
