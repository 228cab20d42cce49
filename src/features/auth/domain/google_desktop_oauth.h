#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QRandomGenerator>
#include <QString>
#include <QUrl>
#include <optional>
#include <variant>

#include "core/utils/json_types.h"

// Google granted the request.
struct CallbackCode {
  QString code;
  bool operator==(const CallbackCode&) const = default;
};
// Google answered with an error other than a refusal, or the answer did not fit the attempt.
struct CallbackFailed {
  QString error;
  bool operator==(const CallbackFailed&) const = default;
};
// The user refused on Google's page.
struct CallbackCancelled {
  bool operator==(const CallbackCancelled&) const = default;
};

// What Google's redirect to the loopback page says about one sign-in attempt.
struct DesktopCallback {
  using Outcome = std::variant<CallbackCode, CallbackFailed, CallbackCancelled>;
  static Outcome read(const QUrl& url, const QString& expectedState);
};

// Google's tokens as the exchange hands them to Firebase.
struct GoogleTokens {
  QString idToken;
  std::optional<QString> accessToken;
  bool operator==(const GoogleTokens&) const = default;
};

// The installed-application authorisation-code flow with PKCE, for one desktop OAuth client.
class GoogleDesktopOAuth {
 public:
  GoogleDesktopOAuth(QString clientId, QString clientSecret, QString redirectUri,
                     QString accountsUrl, QString tokenUrl)
      : clientId_(std::move(clientId)),
        clientSecret_(std::move(clientSecret)),
        redirectUri_(std::move(redirectUri)),
        accountsUrl_(std::move(accountsUrl)),
        tokenUrl_(std::move(tokenUrl)) {}

  QUrl authorizationUrl(const QString& challenge, const QString& state) const;
  // The token request's form fields, in the order Google's documentation gives them.
  QList<QPair<QString, QString>> tokenRequest(const QString& code, const QString& verifier) const;
  QUrl tokenEndpoint() const;

  // This build's Google hosts.
  static QString buildAccountsUrl();
  static QString buildTokenUrl();

 private:
  QString clientId_;
  QString clientSecret_;
  QString redirectUri_;
  QString accountsUrl_;
  QString tokenUrl_;
};

// Characters drawn for the verifier and the state: RFC 7636's unreserved set.
inline constexpr auto kUrlSafeAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";

QString randomUrlSafe(QRandomGenerator& random, int length = 64);
// The S256 challenge of a verifier: Base64url of its SHA-256, without padding.
QString pkceChallenge(const QString& verifier);
// Whether a request to the loopback page is Google's answer to this attempt.
bool answersAttempt(const QUrl& url, const QString& state);
// Google's tokens in a token answer, or nothing without a non-empty `id_token`.
std::optional<GoogleTokens> googleTokensOf(const Json& object);
