#pragma once

#include <qcoro/qcorotask.h>

#include <QRandomGenerator>
#include <QString>
#include <memory>
#include <optional>

class FirebaseAuthClient;

// Apple's authorisation error codes.
enum class AppleAuthorizationError {
  canceled,
  failed,
  invalidResponse,
  notHandled,
  notInteractive,
  unknown
};

// Sign in with Apple turned into a Firebase credential. Apple offers no sign-in sheet on the
// platforms this client is built for, and the auth service never offers it there.
class AppleSignInFlow {
 public:
  explicit AppleSignInFlow(std::shared_ptr<FirebaseAuthClient> client)
      : client_(std::move(client)) {}

  QCoro::Task<> signIn();

  static constexpr auto kNonceAlphabet =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-._";
  static QString newNonce(QRandomGenerator& random = *QRandomGenerator::system());
  // Lower-case hexadecimal SHA-256 of the nonce's UTF-8 bytes.
  static QString sha256ofNonce(const QString& nonce);
  // The present parts, trimmed, empty ones dropped, joined with one space.
  static QString fullName(const std::optional<QString>& given,
                          const std::optional<QString>& family);
  static QString explain(AppleAuthorizationError code, const QString& message);

 private:
  std::shared_ptr<FirebaseAuthClient> client_;
};
