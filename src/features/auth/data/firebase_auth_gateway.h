#pragma once

#include <memory>

#include "core/utils/clock.h"
#include "features/auth/data/google_flow.h"
#include "features/auth/data/loopback_browser.h"
#include "features/auth/domain/auth_gateway.h"

class FirebaseAuthClient;
class AppleSignInFlow;

// The identity platform through our Firebase Authentication client, with the Google flow of the
// running platform and the Apple flow.
class FirebaseAuthGateway final : public AuthGateway {
  Q_OBJECT
 public:
  // What the desktop Google flow needs of the machine: the system browser, the window, time.
  struct Host {
    LoopbackBrowser::Opener open;
    LoopbackBrowser::Focus bringToFront;
    std::shared_ptr<Clock> clock;
  };

  FirebaseAuthGateway(std::shared_ptr<FirebaseAuthClient> client, Host host);
  // With a Google flow of the caller's choosing.
  FirebaseAuthGateway(std::shared_ptr<FirebaseAuthClient> client,
                      std::shared_ptr<GoogleFlow> google);
  ~FirebaseAuthGateway() override;

  std::optional<GatewayUser> currentUser() const override;
  QCoro::Task<std::optional<QString>> idToken(bool forceRefresh) override;
  QCoro::Task<> signInWithGoogle() override;
  QCoro::Task<> signInWithApple() override;
  QCoro::Task<> signOut() override;
  bool keepsSession() const override;

  FirebaseAuthClient& client() const { return *client_; }

 private:
  std::shared_ptr<FirebaseAuthClient> client_;
  std::shared_ptr<GoogleFlow> google_;
  std::shared_ptr<AppleSignInFlow> apple_;
};
