/*
 * Holds the two process-wide handlers for errors that nothing caught and passes such errors to
 * them. Errors thrown during event delivery go to the framework handler, which starts out as
 * logUncaught; errors of detached work go to the async handler, which starts out empty, so they
 * are logged until one is installed.
 */
#include "core/errors/uncaught_errors.h"

#include "core/errors/error_text.h"
#include "core/utils/log.h"

namespace {

void logUncaught(const UncaughtError& uncaught) {
  const QString where = QString::fromUtf8(uncaught.where);
  logLine(QStringLiteral("[app] uncaught error") +
          (where.isEmpty() ? QString() : QStringLiteral(" in ") + where) + QStringLiteral(": ") +
          errorText(uncaught.error));
}

FrameworkErrorHandler& frameworkSlot() {
  static FrameworkErrorHandler handler = logUncaught;
  return handler;
}

AsyncErrorHandler& asyncSlot() {
  static AsyncErrorHandler handler;
  return handler;
}

// A handler that fails while reporting must not turn one error into a crash.
template <class Call>
void guarded(Call&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    logLine(QStringLiteral("[app] reporting an uncaught error failed: ") + errorText(e));
  }
}

}  // namespace

QString UncaughtError::typeName() const { return errorTypeName(error); }

QString UncaughtError::text() const { return errorMessage(error); }

FrameworkErrorHandler frameworkErrorHandler() { return frameworkSlot(); }

FrameworkErrorHandler setFrameworkErrorHandler(FrameworkErrorHandler handler) {
  return std::exchange(frameworkSlot(), std::move(handler));
}

AsyncErrorHandler asyncErrorHandler() { return asyncSlot(); }

AsyncErrorHandler setAsyncErrorHandler(AsyncErrorHandler handler) {
  return std::exchange(asyncSlot(), std::move(handler));
}

void reportUncaughtErrors(std::function<void(const UncaughtError&)> report) {
  auto previousFramework = frameworkErrorHandler();
  // The previous handler is captured by value, so repeated calls build a chain: the newest report
  // runs first and the original handler last.
  setFrameworkErrorHandler([report, previousFramework](const UncaughtError& uncaught) {
    report(uncaught);
    if (previousFramework) previousFramework(uncaught);
  });
  auto previousAsync = asyncErrorHandler();
  setAsyncErrorHandler([report, previousAsync](const UncaughtError& uncaught) {
    report(uncaught);
    // The new report never decides whether the error was handled. Without an earlier handler the
    // answer is false, which makes reportAsyncError log it.
    return previousAsync ? previousAsync(uncaught) : false;
  });
}

bool deliverReportingErrors(const std::function<bool()>& deliver) {
  try {
    return deliver();
  } catch (...) {
    // Whatever a slot throws ends here, not in Qt's event loop: the user's work goes on.
    const UncaughtError uncaught{std::current_exception(), QString()};
    const auto handler = frameworkErrorHandler();
    if (handler) guarded([&] { handler(uncaught); });
    return false;
  }
}

void reportAsyncError(const UncaughtError& uncaught) {
  // This is a copy, so a handler that installs another one while it runs does not destroy itself.
  const auto handler = asyncSlot();
  // Stays false when the handler throws a std::exception, so the original error is still logged
  // after guarded has logged the failure.
  bool handled = false;
  if (handler) guarded([&] { handled = handler(uncaught); });
  if (!handled) logUncaught(uncaught);
}
