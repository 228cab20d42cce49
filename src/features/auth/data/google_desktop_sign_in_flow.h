#pragma once

#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/clock.h"
#include "features/auth/data/google_flow.h"
#include "features/auth/data/loopback_browser.h"
#include "features/auth/domain/google_desktop_oauth.h"

class FirebaseAuthClient;

// Google sign-in through the system browser: authorisation code with PKCE, Google's answer on
// the loopback page, the code exchanged for Google's tokens, which become a Firebase credential.
class GoogleDesktopSignInFlow final : public GoogleFlow {
 public:
  // Completes when Firebase Authentication holds the user.
  using FirebaseSignIn =
      std::function<QCoro::Task<>(QString idToken, std::optional<QString> accessToken)>;
  // LoopbackBrowser::call: the authorisation URL and the redirect address in, the URL the
  // browser came back to out.
  using Browser = std::function<QCoro::Task<QString>(QString, QString)>;

  struct Settings {
    QString clientId;
    QString clientSecret;  // never logged
    QString accountsUrl;   // Google's authorisation host
    QString tokenUrl;      // Google's token host
    static Settings forBuild();
  };

  GoogleDesktopSignInFlow(FirebaseSignIn firebaseSignIn,
                          std::shared_ptr<QNetworkAccessManager> http, Browser browser,
                          QRandomGenerator* random, Settings settings,
                          std::shared_ptr<Clock> clock);

  // The flow over our Firebase client and its HTTP client, with this build's client and hosts
  // and the system's secure random source.
  static std::shared_ptr<GoogleDesktopSignInFlow> firebase(
      std::shared_ptr<FirebaseAuthClient> client, std::shared_ptr<LoopbackBrowser> browser,
      std::shared_ptr<Clock> clock, Settings settings = Settings::forBuild());

  // http://127.0.0.1:43823, the address registered for the desktop client.
  static const QString& redirectUri();
  static constexpr int kRedirectPort = 43823;

  QCoro::Task<> signIn() override;
  QCoro::Task<> signOut() override;

 private:
  QCoro::Task<GoogleTokens> exchange(const GoogleDesktopOAuth& oauth, QString code,
                                     QString verifier);

  FirebaseSignIn firebaseSignIn_;
  std::shared_ptr<QNetworkAccessManager> http_;
  Browser browser_;
  QRandomGenerator* random_;
  Settings settings_;
  std::shared_ptr<Clock> clock_;
};
