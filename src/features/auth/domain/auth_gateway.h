#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <optional>

#include "core/config/app_config.h"

// What the gateway reports of the identity platform's current user.
struct GatewayUser {
  QString userId;
  std::optional<QString> email;
  std::optional<QString> displayName;
  std::optional<QString> photoUrl;

  bool operator==(const GatewayUser&) const = default;
};

// The one door to the identity platform.
class AuthGateway : public QObject {
  Q_OBJECT
 public:
  virtual std::optional<GatewayUser> currentUser() const = 0;
  // Nothing when nobody is signed in; with forceRefresh a freshly issued token.
  virtual QCoro::Task<std::optional<QString>> idToken(bool forceRefresh) = 0;
  virtual QCoro::Task<> signInWithGoogle() = 0;
  virtual QCoro::Task<> signInWithApple() = 0;
  virtual QCoro::Task<> signOut() = 0;
  // Whether the session outlives this run of Brivo (false without a keychain to keep it in).
  virtual bool keepsSession() const { return true; }

 signals:
  // After every sign-in, sign-out and profile change of the platform's current user.
  void userChanged(const std::optional<GatewayUser>& user);
};

// Whether the platform signs in to Google through the system browser and the loopback page.
bool usesDesktopGoogleFlow(AppPlatform platform);
