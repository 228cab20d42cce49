/*
 * Joins one shared Firebase client and two sign-in flows behind the AuthGateway interface. Sign-in
 * goes to the Google or Apple flow, while the current user, tokens and session questions go to the
 * client. The client's userChanged signal is passed on with the user converted to a GatewayUser,
 * so listeners never handle the client's own user type.
 */
#include "features/auth/data/firebase_auth_gateway.h"

#include "core/config/app_config.h"
#include "features/auth/data/apple_sign_in_flow.h"
#include "features/auth/data/google_desktop_sign_in_flow.h"
#include "features/auth/data/google_sign_in_flow.h"
#include "platform/firebase/firebase_auth_client.h"

namespace {

std::optional<GatewayUser> gatewayUserOf(const std::optional<FirebaseUser>& user) {
  if (!user) return std::nullopt;
  return GatewayUser{user->uid, user->email, user->displayName, user->photoUrl};
}

std::shared_ptr<GoogleFlow> googleFlowFor(const std::shared_ptr<FirebaseAuthClient>& client,
                                          FirebaseAuthGateway::Host host) {
  if (!usesDesktopGoogleFlow(currentPlatform())) return std::make_shared<GoogleSignInFlow>(client);
  auto browser = std::make_shared<LoopbackBrowser>(std::move(host.open),
                                                   std::move(host.bringToFront), host.clock);
  return GoogleDesktopSignInFlow::firebase(client, std::move(browser), host.clock);
}

}  // namespace

// The client is copied, not moved: the two arguments are evaluated in no fixed order, and a move
// could leave googleFlowFor with an empty pointer.
FirebaseAuthGateway::FirebaseAuthGateway(std::shared_ptr<FirebaseAuthClient> client, Host host)
    : FirebaseAuthGateway(client, googleFlowFor(client, std::move(host))) {}

// The Apple flow is built from client_ because the parameter has been moved from by then. This
// relies on client_ being declared before apple_.
FirebaseAuthGateway::FirebaseAuthGateway(std::shared_ptr<FirebaseAuthClient> client,
                                         std::shared_ptr<GoogleFlow> google)
    : client_(std::move(client)),
      google_(std::move(google)),
      apple_(std::make_shared<AppleSignInFlow>(client_)) {
  connect(client_.get(), &FirebaseAuthClient::userChanged, this,
          [this] { emit userChanged(currentUser()); });
}

FirebaseAuthGateway::~FirebaseAuthGateway() = default;

std::optional<GatewayUser> FirebaseAuthGateway::currentUser() const {
  return gatewayUserOf(client_->currentUser());
}

QCoro::Task<std::optional<QString>> FirebaseAuthGateway::idToken(bool forceRefresh) {
  // Without a user the answer is nullopt and the client is not asked, even when a refresh is
  // forced.
  if (!client_->currentUser()) co_return std::nullopt;
  std::optional<QString> token = co_await client_->idToken(forceRefresh);
  co_return token;
}

QCoro::Task<> FirebaseAuthGateway::signInWithGoogle() { co_await google_->signIn(); }

QCoro::Task<> FirebaseAuthGateway::signInWithApple() { co_await apple_->signIn(); }

QCoro::Task<> FirebaseAuthGateway::signOut() {
  co_await google_->signOut();
  co_await client_->signOut();
}

bool FirebaseAuthGateway::keepsSession() const { return client_->keepsSession(); }
