/*
 * Routes errors that escape event delivery or a detached task to two replaceable, process-wide
 * handlers. deliverReportingErrors() feeds the framework handler, while runDetached() goes through
 * handleAsync(), which logs whatever no handler claims. reportUncaughtErrors() chains a reporter
 * in front of what both slots hold at that moment.
 */
#include "core/analytics/uncaught_errors.h"

#include <typeinfo>

#if defined(__GNUC__) || defined(__clang__)
#include <cxxabi.h>

#include <cstdlib>
#endif

#include "core/utils/log.h"

namespace {

QString demangle(const char* name) {
#if defined(__GNUC__) || defined(__clang__)
  int status = 0;
  char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  if (status == 0 && readable) {
    // The demangler allocates its text with malloc, so it is copied and then released with free.
    QString result = QString::fromUtf8(readable);
    std::free(readable);
    return result;
  }
#endif
  return QString::fromUtf8(name);
}

void logUncaught(const UncaughtError& uncaught) {
  logLine(QStringLiteral("[app] uncaught error: ") + uncaught.typeName() + QStringLiteral(": ") +
          uncaught.text());
}

// A function-local static is built on first use, so a handler can be installed even during static
// initialisation.
FrameworkErrorHandler& frameworkSlot() {
  static FrameworkErrorHandler handler = logUncaught;
  return handler;
}

AsyncErrorHandler& asyncSlot() {
  static AsyncErrorHandler handler;
  return handler;
}

void handleAsync(const UncaughtError& uncaught) {
  // Works on a copy, so a handler that replaces itself does not destroy the function being run.
  const auto handler = asyncSlot();
  bool handled = false;
  try {
    // If the handler throws, handled stays false and the original error is still logged.
    handled = handler && handler(uncaught);
  } catch (...) {
  }
  if (!handled) logUncaught(uncaught);
}

}  // namespace

QString UncaughtError::typeName() const {
  if (!error) return QStringLiteral("unknown");
  try {
    // Rethrowing is the standard way to look inside an exception_ptr; typeid on the caught
    // reference then gives the dynamic type.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return demangle(typeid(e).name());
  } catch (...) {
  }
  return QStringLiteral("unknown");
}

QString UncaughtError::text() const {
  if (!error) return QString();
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return QStringLiteral("unknown error");
}

FrameworkErrorHandler frameworkErrorHandler() { return frameworkSlot(); }

FrameworkErrorHandler setFrameworkErrorHandler(FrameworkErrorHandler handler) {
  return std::exchange(frameworkSlot(), std::move(handler));
}

AsyncErrorHandler asyncErrorHandler() { return asyncSlot(); }

AsyncErrorHandler setAsyncErrorHandler(AsyncErrorHandler handler) {
  return std::exchange(asyncSlot(), std::move(handler));
}

void reportUncaughtErrors(std::function<void(const UncaughtError&)> report) {
  // Fetched before the new handler goes in, or the wrapper would end up calling itself. A second
  // call stacks another reporter on the first, and both then run.
  auto previousFramework = frameworkErrorHandler();
  setFrameworkErrorHandler([report, previousFramework](const UncaughtError& uncaught) {
    report(uncaught);
    if (previousFramework) previousFramework(uncaught);
  });
  auto previousAsync = asyncErrorHandler();
  setAsyncErrorHandler([report, previousAsync](const UncaughtError& uncaught) {
    report(uncaught);
    // Reporting alone does not count as handling: with no earlier handler the answer is false, and
    // handleAsync() logs the error.
    return previousAsync ? previousAsync(uncaught) : false;
  });
}

bool deliverReportingErrors(const std::function<bool()>& deliver) {
  try {
    return deliver();
  } catch (...) {
    const UncaughtError uncaught{std::current_exception(), QString()};
    const auto handler = frameworkErrorHandler();
    try {
      // An exception from the handler is swallowed too, since it would unwind into Qt just the
      // same.
      if (handler) handler(uncaught);
    } catch (...) {
    }
    return false;
  }
}

// The task is passed as a parameter and not captured: parameters move into the coroutine's frame,
// while captures would die with the temporary lambda at the first wait.
void runDetached(QCoro::Task<> task) {
  // The wrapper owns the task in its frame and lives until the task ends.
  [](QCoro::Task<> owned) -> QCoro::Task<> {
    try {
      co_await std::move(owned);
    } catch (...) {
      handleAsync({std::current_exception(), QString()});
    }
  }(std::move(task));
}
