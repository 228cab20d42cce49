#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <exception>
#include <functional>

// An error that nothing caught: one that escaped an event handler, or a top-level task.
struct UncaughtError {
  std::exception_ptr error;
  QString stackTrace;  // empty when none is known

  QString typeName() const;  // the error's dynamic type, "unknown" for a non-standard one
  QString text() const;
};

// Errors raised while Qt delivers an event. The first one in force logs the error.
using FrameworkErrorHandler = std::function<void(const UncaughtError&)>;
// Errors of top-level tasks; answers whether the error was handled (when not, it is logged).
using AsyncErrorHandler = std::function<bool(const UncaughtError&)>;

FrameworkErrorHandler frameworkErrorHandler();
// Installs a handler and answers the one it replaced.
FrameworkErrorHandler setFrameworkErrorHandler(FrameworkErrorHandler handler);
AsyncErrorHandler asyncErrorHandler();
AsyncErrorHandler setAsyncErrorHandler(AsyncErrorHandler handler);

// Wraps both handlers: each error is first reported, then handed to the handler installed
// before, so the default logging still happens.
void reportUncaughtErrors(std::function<void(const UncaughtError&)> report);

// For a QApplication::notify override:
//   return deliverReportingErrors([&] { return QApplication::notify(receiver, event); });
// An exception must not unwind through Qt's event loop; it goes to the framework handler and the
// event counts as not handled.
bool deliverReportingErrors(const std::function<bool()>& deliver);

// Starts a top-level task that nobody awaits. An exception that escapes it goes to the async
// handler instead of vanishing with the task.
void runDetached(QCoro::Task<> task);
