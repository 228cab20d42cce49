#pragma once

#include <QString>
#include <exception>
#include <functional>

// An error that nothing caught: one that escaped an event handler, or detached work.
struct UncaughtError {
  std::exception_ptr error;
  QString stackTrace;      // empty when none is known
  const char* where = "";  // the detached work it escaped from; empty for an event handler

  QString typeName() const;  // the error's dynamic type, "unknown" for a non-standard one
  QString text() const;      // the error's own text
};

// Errors raised while Qt delivers an event. The first one in force logs the error.
using FrameworkErrorHandler = std::function<void(const UncaughtError&)>;
// Errors of detached work; answers whether the error was handled (when not, it is logged).
using AsyncErrorHandler = std::function<bool(const UncaughtError&)>;

FrameworkErrorHandler frameworkErrorHandler();
// Installs a handler and answers the one it replaced.
FrameworkErrorHandler setFrameworkErrorHandler(FrameworkErrorHandler handler);
AsyncErrorHandler asyncErrorHandler();
AsyncErrorHandler setAsyncErrorHandler(AsyncErrorHandler handler);

// Wraps both handlers: each error is first reported, then handed to the handler installed
// before, so the default logging still happens. Analytics reports "$exception" through this.
void reportUncaughtErrors(std::function<void(const UncaughtError&)> report);

// Delivers one event for BrivoApplication::notify. An exception must not unwind through Qt's
// event loop: it goes to the framework handler and the event counts as not handled.
bool deliverReportingErrors(const std::function<bool()>& deliver);

// Hands an error that escaped detached work to the async handler, and logs it when that did not
// handle it. detach() calls this; nothing else needs to.
void reportAsyncError(const UncaughtError& uncaught);
