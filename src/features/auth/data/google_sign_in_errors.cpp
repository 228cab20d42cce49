/*
 * Sorts Google and Firebase sign-in failures by looking for known fragments in their text. The
 * checks for a PlatformError search its code, message and details as one lower-case string, and
 * the others take a bare code or text. The answers say whether a failure was a cancellation,
 * whether to try the Firebase provider instead, and which sentence to show.
 */
#include "features/auth/data/google_sign_in_errors.h"

#include <QStringList>

namespace {

// The code, the message and the details, each separated by a space, in lower case.
QString joined(const PlatformError& error) {
  // The spaces stop a match from forming across two fields: code "10" followed by message ": x"
  // does not produce "10:". Needles must be lower case to match.
  return (error.code + QLatin1Char(' ') + error.message.value_or(QString()) + QLatin1Char(' ') +
          error.details.value_or(QString()))
      .toLower();
}

bool containsAny(const QString& text, const QStringList& needles) {
  for (const auto& needle : needles)
    if (text.contains(needle)) return true;
  return false;
}

}  // namespace

bool isCancelAuthCode(const QString& code) {
  return code == QLatin1String("canceled") || code == QLatin1String("web-context-canceled") ||
         code == QLatin1String("popup-closed-by-user");
}

bool isBenignSignInCancel(const QString& text) {
  const QString lower = text.toLower();
  if (containsAny(lower,
                  {"sign_in_canceled", "popup-closed-by-user", "cancelled-popup-request", "12501"}))
    return true;
  // Text that also mentions a database is not taken for a user's cancellation, so "Database
  // operation canceled" gives false.
  return lower.contains(QLatin1String("canceled")) && !lower.contains(QLatin1String("database"));
}

bool shouldFallBackToFirebaseProvider(const PlatformError& error) {
  return containsAny(joined(error), {"10:", "developer_error", "12500", "sign_in_failed",
                                     "api_not_available", "network_error", "7:"});
}

bool shouldFallBackForText(const QString& text) {
  return containsAny(text.toLower(), {"no id token", "sha", "developer_error", "10:"});
}

QString describeSignInFailure(const PlatformError& error) {
  // The order of the checks decides. Code "sign_in_failed" with message "12501: " reads as
  // cancelled only because 12501 is tested before sign_in_failed.
  const QString text = joined(error);
  if (containsAny(text, {"network", "7:"}))
    return QStringLiteral("Network error talking to Google. Check your connection and try again.");
  if (containsAny(text, {"10:", "developer_error"}))
    return QStringLiteral(
        "Google rejected this build (DEVELOPER_ERROR / code 10). The signing certificate or "
        "package name is not registered in Firebase. A build installed from Play is signed with "
        "the Play app-signing key, not your upload key: register that SHA-1 too.");
  if (text.contains(QLatin1String("12501"))) return QStringLiteral("Sign-in was cancelled.");
  if (containsAny(text, {"12500", "sign_in_failed"}))
    return QStringLiteral(
        "Google Sign-In failed (12500). Update Google Play Services, or use an emulator image "
        "that includes the Play Store.");
  return QStringLiteral("Google Sign-In failed (%1): %2")
      .arg(error.code, error.message.value_or(QStringLiteral("no message")));
}
