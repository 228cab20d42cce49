/*
 * Turns failures into sentences a user can read: exceptions by their own message if they are an
 * AppException, HTTP statuses by number.
 */
#include "core/errors/app_exception.h"

#include "core/errors/error_text.h"
#include "core/text/readable_text.h"

QString describeError(const std::exception& error) {
  if (const auto* app = dynamic_cast<const AppException*>(&error)) {
    const QString sentence = readableTitle(app->message());
    // A message that is blank after readableTitle falls through to the fallback, as does any other
    // exception type.
    if (!sentence.trimmed().isEmpty()) return sentence;
  }
  return QString::fromUtf8(kFallbackErrorText);
}

QString describeError(const std::exception_ptr& error) {
  return readError(
      error, [](const std::exception& e) { return describeError(e); },
      QString::fromUtf8(kFallbackErrorText));
}

QString statusMessage(int status) {
  if (status == 401) return QStringLiteral("Your session has expired. Sign in again.");
  if (status == 403) return QStringLiteral("You don't have access to that.");
  if (status == 404) return QStringLiteral("That no longer exists.");
  if (status == 429) return QStringLiteral("Too many requests. Wait a moment and try again.");
  // Must follow the specific codes: 422 gives "Request failed (422).", as would 0 or a negative;
  // 500 and up drop to the last line.
  if (status < 500) return QStringLiteral("Request failed (%1).").arg(status);
  return QStringLiteral("Brivo is having trouble right now. Try again shortly.");
}
