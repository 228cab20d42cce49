#pragma once

#include <QString>
#include <optional>

// A failure reported by a platform's Google Sign-In plug-in.
struct PlatformError {
  QString code;
  std::optional<QString> message;
  std::optional<QString> details;
};

// Firebase Authentication codes that mean the user closed the sign-in.
bool isCancelAuthCode(const QString& code);
bool isBenignSignInCancel(const QString& text);
bool shouldFallBackToFirebaseProvider(const PlatformError& error);
bool shouldFallBackForText(const QString& text);
// The sentence the login screen shows for a plug-in failure.
QString describeSignInFailure(const PlatformError& error);
