/*
 * Ends each Apple sign-in with a SignInException whose sentence comes from explain, and offers
 * static helpers for nonces, their hashes, names and error texts. signIn calls none of these
 * helpers but explain and leaves the client untouched.
 */
#include "features/auth/data/apple_sign_in_flow.h"

#include <QCryptographicHash>
#include <QStringList>

#include "core/errors/app_exception.h"

QCoro::Task<> AppleSignInFlow::signIn() {
  throw SignInException(explain(AppleAuthorizationError::notHandled, QString()));
  // Never reached, but it makes the function a coroutine: the exception is kept in the task and
  // reaches the caller on co_await, not at the call.
  co_return;
}

QString AppleSignInFlow::newNonce(QRandomGenerator& random) {
  static const QString alphabet = QString::fromLatin1(kNonceAlphabet);
  QString nonce;
  // The bound is exclusive: with 65 characters in the alphabet the index runs from 0 to 64.
  for (int i = 0; i < 32; ++i)
    nonce.append(alphabet.at(static_cast<qsizetype>(random.bounded(int(alphabet.size())))));
  return nonce;
}

QString AppleSignInFlow::sha256ofNonce(const QString& nonce) {
  return QString::fromLatin1(
      QCryptographicHash::hash(nonce.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString AppleSignInFlow::fullName(const std::optional<QString>& given,
                                  const std::optional<QString>& family) {
  QStringList parts;
  for (const auto& part : {given, family})
    if (part && !part->trimmed().isEmpty()) parts.append(part->trimmed());
  return parts.join(QLatin1Char(' '));
}

QString AppleSignInFlow::explain(AppleAuthorizationError code, const QString& message) {
  switch (code) {
    case AppleAuthorizationError::notHandled:
    case AppleAuthorizationError::notInteractive:
      return QStringLiteral(
          "Apple could not show the sign-in sheet. Check that you are signed in to iCloud on this "
          "device.");
    case AppleAuthorizationError::failed:
      return QStringLiteral("Apple sign-in failed. Try again, or use Google.");
    // Only this branch uses the message, so the other cases may pass an empty one.
    default:
      return QStringLiteral("Apple sign-in failed: ") + message;
  }
}
