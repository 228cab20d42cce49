#pragma once

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "core/utils/clock.h"
#include "core/utils/coded_error.h"
#include "core/utils/json_types.h"
#include "core/utils/lifetime_guard.h"
#include "platform/firebase/secret_store.h"

// The signed-in user as Firebase Authentication describes it.
struct FirebaseUser {
  QString uid;
  std::optional<QString> email;
  std::optional<QString> displayName;
  std::optional<QString> photoUrl;

  bool operator==(const FirebaseUser&) const = default;
};

// An error answer of Firebase Authentication: its code ("INVALID_IDP_RESPONSE", "TOKEN_EXPIRED",
// …) and the detail that sometimes follows it.
class FirebaseAuthException : public CodedError {
 public:
  using CodedError::CodedError;
};

// Our client of Firebase Authentication's REST API: sign-in with a Google credential, the
// identity token refreshed shortly before it expires, user lookup and profile update, sign-out.
// The refresh token and the user's public profile live in the secret store, so a restart finds
// the user still signed in; without a keychain the session lasts for this process only.
class FirebaseAuthClient : public QObject {
  Q_OBJECT
 public:
  struct Endpoints {
    QString identity;     // identitytoolkit host: accounts:signInWithIdp, lookup, update
    QString secureToken;  // securetoken host: token refresh
    static Endpoints forBuild();
  };

  // A token this close to its expiry is refreshed before it is handed out.
  static constexpr auto kRefreshMargin = std::chrono::minutes(5);
  static constexpr auto kDeadline = std::chrono::seconds(30);

  FirebaseAuthClient(QString apiKey, Endpoints endpoints,
                     std::shared_ptr<QNetworkAccessManager> http, std::shared_ptr<Clock> clock,
                     std::shared_ptr<SecretStore> secrets, QString storageKey);
  ~FirebaseAuthClient() override;

  // Reads the user kept from an earlier run, if any. Start-up waits for it before anything asks
  // for the current user.
  QCoro::Task<> restore();

  std::optional<FirebaseUser> currentUser() const;
  // False once the keychain refused to keep the session: it then ends when Brivo closes.
  bool keepsSession() const { return !toldNotRemembered_; }
  // The application's HTTP client, which the sign-in flows over this client use too.
  const std::shared_ptr<QNetworkAccessManager>& http() const { return http_; }
  // Nothing when nobody is signed in. With forceRefresh a freshly issued token.
  QCoro::Task<std::optional<QString>> idToken(bool forceRefresh = false);
  // Signs in with Google's identity token and, when there is one, its access token.
  QCoro::Task<> signInWithGoogle(QString googleIdToken, std::optional<QString> googleAccessToken);
  // Fetches the current user's profile again.
  QCoro::Task<> reload();
  QCoro::Task<> updateDisplayName(QString name);
  QCoro::Task<> signOut();

  // Whether a refresh failure means the session is over for good.
  static bool isDefinitiveRefusal(const QString& code);

 signals:
  // After every sign-in, sign-out and change of the current user's profile.
  void userChanged();
  void refreshSettled();

 private:
  struct Session {
    FirebaseUser user;
    QString refreshToken;
    QString idToken;
    QDateTime expiresAt;  // invalid: no identity token yet
  };
  struct RefreshRound {
    bool done = false;
    std::exception_ptr error;
  };

  QCoro::Task<Json> call(QUrl url, QByteArray contentType, QByteArray body);
  QUrl identityUrl(const QString& method) const;
  QCoro::Task<> refresh();
  QCoro::Task<> persist();
  void endSession();
  bool tokenFresh() const;
  void adoptToken(const Json& idToken, const Json& expiresIn);

  QString apiKey_;
  Endpoints endpoints_;
  std::shared_ptr<QNetworkAccessManager> http_;
  std::shared_ptr<Clock> clock_;
  std::shared_ptr<SecretStore> secrets_;
  QString storageKey_;
  std::optional<Session> session_;
  // Bumped on every sign-in and sign-out, so an answer that arrives late is not applied to
  // another session.
  quint64 generation_ = 0;
  std::shared_ptr<RefreshRound> round_;
  bool toldNotRemembered_ = false;
  LifetimeGuard lifetime_;  // last: it ends before the other members go
};
