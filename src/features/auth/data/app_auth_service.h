#pragma once

#include <memory>

#include "core/auth/auth_token_provider.h"
#include "core/auth/session_presence.h"
#include "core/utils/lifetime_guard.h"
#include "features/auth/domain/auth_gateway.h"
#include "features/auth/domain/auth_service.h"

// The auth service over the gateway (or none when Firebase did not start). It keeps no token of
// its own and is also the service client's token source.
class AppAuthService final : public AuthService, public AuthTokenProvider, public SessionPresence {
  Q_OBJECT
 public:
  explicit AppAuthService(std::shared_ptr<AuthGateway> gateway);
  ~AppAuthService() override;

  std::optional<AuthSession> current() const override;
  QCoro::Task<std::optional<QString>> idToken(bool forceRefresh = false) override;
  bool signedOut() const override { return !current(); }
  QCoro::Task<> signInWithGoogle() override;
  QCoro::Task<> signInWithApple() override;
  QCoro::Task<> signOut() override;
  bool appleAvailable() const override { return false; }
  bool canSignIn() const override { return gateway_ != nullptr; }
  bool keepsSession() const override { return !gateway_ || gateway_->keepsSession(); }

  // Stops publishing; the last published session stays as it was.
  void close() { closed_ = true; }

 private:
  void publish();

  std::shared_ptr<AuthGateway> gateway_;
  std::optional<AuthSession> last_;
  bool closed_ = false;
  LifetimeGuard lifetime_;  // last: it ends before the other members go
};

inline constexpr auto kFirebaseNotConfigured = "Firebase is not configured on this build.";
