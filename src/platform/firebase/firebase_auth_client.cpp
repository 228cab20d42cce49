#include "platform/firebase/firebase_auth_client.h"

#include <qcoro/qcorosignal.h>

#include <QUrlQuery>

#include "build_config.h"
#include "core/errors/error_text.h"
#include "core/errors/settle.h"
#include "core/utils/json.h"
#include "core/utils/log.h"
#include "platform/firebase/rest_request.h"

namespace {

std::optional<QString> textOrNone(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  QString value = toQString(it->get<std::string>());
  if (value.isEmpty()) return std::nullopt;
  return value;
}

QString text(const Json& object, const char* key) {
  return textOrNone(object, key).value_or(QString());
}

Json jsonOrNull(const std::optional<QString>& value) {
  return value ? Json(toStd(*value)) : Json(nullptr);
}

// Firebase writes its error as "CODE" or "CODE : detail".
FirebaseAuthException errorOf(int status, const QByteArray& body) {
  const Json parsed = parseJsonOrNull(body).value_or(Json());
  if (parsed.is_object()) {
    const auto error = parsed.find("error");
    if (error != parsed.end() && error->is_object()) {
      if (auto message = textOrNone(*error, "message")) {
        const qsizetype split = message->indexOf(QLatin1String(" : "));
        if (split < 0) return FirebaseAuthException(message->trimmed(), std::nullopt);
        std::optional<QString> detail = message->mid(split + 3).trimmed();
        if (detail->isEmpty()) detail.reset();
        return FirebaseAuthException(message->left(split).trimmed(), detail);
      }
    }
  }
  return FirebaseAuthException(QStringLiteral("HTTP_%1").arg(status), std::nullopt);
}

}  // namespace

FirebaseAuthClient::Endpoints FirebaseAuthClient::Endpoints::forBuild() {
  return {QString::fromUtf8(build_config::kFirebaseIdentityUrl),
          QString::fromUtf8(build_config::kFirebaseSecureTokenUrl)};
}

FirebaseAuthClient::FirebaseAuthClient(QString apiKey, Endpoints endpoints,
                                       std::shared_ptr<QNetworkAccessManager> http,
                                       std::shared_ptr<Clock> clock,
                                       std::shared_ptr<SecretStore> secrets, QString storageKey)
    : apiKey_(std::move(apiKey)),
      endpoints_(std::move(endpoints)),
      http_(std::move(http)),
      clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()),
      secrets_(secrets ? std::move(secrets) : std::make_shared<MemorySecretStore>(false)),
      storageKey_(std::move(storageKey)) {
  if (!http_)
    throw std::invalid_argument("the identity client needs the application's HTTP client");
}

FirebaseAuthClient::~FirebaseAuthClient() = default;

bool FirebaseAuthClient::isDefinitiveRefusal(const QString& code) {
  static const QStringList refusals{
      "TOKEN_EXPIRED",           "USER_DISABLED",      "USER_NOT_FOUND",
      "INVALID_REFRESH_TOKEN",   "INVALID_GRANT_TYPE", "MISSING_REFRESH_TOKEN",
      "PROJECT_NUMBER_MISMATCH", "INVALID_ID_TOKEN",   "CREDENTIAL_TOO_OLD_LOGIN_AGAIN"};
  return refusals.contains(code);
}

std::optional<FirebaseUser> FirebaseAuthClient::currentUser() const {
  if (!session_) return std::nullopt;
  return session_->user;
}

QUrl FirebaseAuthClient::identityUrl(const QString& method) const {
  QUrl url(endpoints_.identity + QStringLiteral("/v1/accounts:") + method);
  url.setQuery(QUrlQuery{{QStringLiteral("key"), apiKey_}});
  return url;
}

QCoro::Task<Json> FirebaseAuthClient::call(QUrl url, QByteArray contentType, QByteArray body) {
  const RestReply reply = co_await postRequest(*http_, *clock_, url, std::move(contentType),
                                               std::move(body), kDeadline);
  if (reply.status != 200) throw errorOf(reply.status, reply.body);
  std::optional<Json> parsed = parseJsonOrNull(reply.body);
  if (!parsed || !parsed->is_object())
    throw FirebaseAuthException(QStringLiteral("INVALID_RESPONSE"), std::nullopt);
  co_return std::move(*parsed);
}

bool FirebaseAuthClient::tokenFresh() const {
  return session_ && !session_->idToken.isEmpty() && session_->expiresAt.isValid() &&
         clock_->now().addSecs(std::chrono::seconds(kRefreshMargin).count()) < session_->expiresAt;
}

void FirebaseAuthClient::adoptToken(const Json& idToken, const Json& expiresIn) {
  if (!session_ || !idToken.is_string()) return;
  session_->idToken = toQString(idToken.get<std::string>());
  // Firebase writes the lifetime in seconds, as text; an hour when it says nothing readable.
  qint64 seconds = 3600;
  if (expiresIn.is_string()) {
    bool ok = false;
    const qint64 read = toQString(expiresIn.get<std::string>()).toLongLong(&ok);
    if (ok && read > 0) seconds = read;
  } else if (expiresIn.is_number_integer() && expiresIn.get<qint64>() > 0) {
    seconds = expiresIn.get<qint64>();
  }
  session_->expiresAt = clock_->now().addSecs(seconds);
}

QCoro::Task<> FirebaseAuthClient::restore() {
  const auto alive = lifetime_.token();
  const std::optional<QString> kept = co_await secrets_->read(storageKey_);
  if (!alive || !kept || session_) co_return;
  const Json stored = parseJsonOrNull(kept->toUtf8()).value_or(Json());
  if (!stored.is_object()) co_return;
  Session session;
  session.user = {text(stored, "uid"), textOrNone(stored, "email"),
                  textOrNone(stored, "displayName"), textOrNone(stored, "photoUrl")};
  session.refreshToken = text(stored, "refreshToken");
  if (session.user.uid.isEmpty() || session.refreshToken.isEmpty()) co_return;
  ++generation_;
  session_ = std::move(session);
  emit userChanged();
}

QCoro::Task<> FirebaseAuthClient::persist() {
  if (!session_) co_return;
  const auto alive = lifetime_.token();
  const quint64 generation = generation_;
  const Json stored = {{"uid", toStd(session_->user.uid)},
                       {"email", jsonOrNull(session_->user.email)},
                       {"displayName", jsonOrNull(session_->user.displayName)},
                       {"photoUrl", jsonOrNull(session_->user.photoUrl)},
                       {"refreshToken", toStd(session_->refreshToken)}};
  const bool kept = co_await secrets_->write(storageKey_, toQString(stored.dump()));
  if (!alive) co_return;
  if (!kept && !toldNotRemembered_) {
    toldNotRemembered_ = true;
    logLine(QStringLiteral(
        "[auth] no keychain service on this machine: the sign-in lasts until Brivo closes"));
  }
  // Signed out while the keychain was writing: take back what was just written.
  if (kept && generation != generation_ && !session_) co_await secrets_->remove(storageKey_);
}

void FirebaseAuthClient::endSession() {
  ++generation_;
  const bool hadSession = session_.has_value();
  session_.reset();
  if (hadSession) emit userChanged();
}

QCoro::Task<> FirebaseAuthClient::signInWithGoogle(QString googleIdToken,
                                                   std::optional<QString> googleAccessToken) {
  const auto alive = lifetime_.token();
  QList<QPair<QString, QString>> credential{{QStringLiteral("id_token"), googleIdToken}};
  if (googleAccessToken) credential.append({QStringLiteral("access_token"), *googleAccessToken});
  credential.append({QStringLiteral("providerId"), QStringLiteral("google.com")});
  const Json body = {{"postBody", formEncode(credential).toStdString()},
                     {"requestUri", "http://localhost"},
                     {"returnIdpCredential", true},
                     {"returnSecureToken", true}};
  const Json reply = co_await call(identityUrl(QStringLiteral("signInWithIdp")), "application/json",
                                   QByteArray::fromStdString(body.dump()));
  if (!alive) co_return;
  const auto idToken = textOrNone(reply, "idToken");
  const auto refreshToken = textOrNone(reply, "refreshToken");
  const auto uid = textOrNone(reply, "localId");
  if (!idToken || !refreshToken || !uid) {
    throw FirebaseAuthException(
        textOrNone(reply, "errorMessage").value_or(QStringLiteral("INVALID_RESPONSE")),
        std::nullopt);
  }
  ++generation_;
  session_ = Session{{*uid, textOrNone(reply, "email"), textOrNone(reply, "displayName"),
                      textOrNone(reply, "photoUrl")},
                     *refreshToken,
                     {},
                     {}};
  adoptToken(reply["idToken"], reply.contains("expiresIn") ? reply["expiresIn"] : Json());
  emit userChanged();
  co_await persist();
}

QCoro::Task<std::optional<QString>> FirebaseAuthClient::idToken(bool forceRefresh) {
  const auto alive = lifetime_.token();
  if (!session_) co_return std::nullopt;
  if (round_) {
    // A refresh is already under way: its token is as fresh as a forced one.
    auto round = round_;
    while (!round->done) co_await qCoro(this, &FirebaseAuthClient::refreshSettled);
    if (round->error) std::rethrow_exception(round->error);
  } else if (forceRefresh || !tokenFresh()) {
    co_await refresh();
  }
  if (!alive || !session_ || session_->idToken.isEmpty()) co_return std::nullopt;
  QString token = session_->idToken;
  co_return token;
}

QCoro::Task<> FirebaseAuthClient::refresh() {
  const auto alive = lifetime_.token();
  auto round = std::make_shared<RefreshRound>();
  round_ = round;
  const quint64 generation = generation_;
  const QByteArray body =
      formEncode({{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                  {QStringLiteral("refresh_token"), session_->refreshToken}});
  QUrl url(endpoints_.secureToken + QStringLiteral("/v1/token"));
  url.setQuery(QUrlQuery{{QStringLiteral("key"), apiKey_}});

  bool refused = false;
  bool rotated = false;
  try {
    const Json reply = co_await call(url, "application/x-www-form-urlencoded", body);
    if (alive && generation == generation_ && session_) {
      if (!reply.contains("id_token") || !reply["id_token"].is_string())
        throw FirebaseAuthException(QStringLiteral("INVALID_RESPONSE"), std::nullopt);
      adoptToken(reply["id_token"], reply.contains("expires_in") ? reply["expires_in"] : Json());
      if (auto next = textOrNone(reply, "refresh_token"); next && *next != session_->refreshToken) {
        session_->refreshToken = *next;
        rotated = true;
      }
    }
  } catch (const FirebaseAuthException& e) {
    refused = isDefinitiveRefusal(e.code());
    if (refused && alive)
      logLine(QStringLiteral("[auth] the sign-in service ended this session (%1)").arg(e.code()));
    round->error = std::current_exception();
  } catch (...) {
    // Whatever it is, the round ends and everyone waiting on it hears it; it is rethrown below.
    round->error = std::current_exception();
  }
  round->done = true;
  if (!alive) {
    if (round->error) std::rethrow_exception(round->error);
    co_return;
  }
  if (round_ == round) round_.reset();
  if (refused && generation == generation_) {
    endSession();
    co_await secrets_->remove(storageKey_);
  } else if (rotated) {
    co_await persist();
  }
  if (alive) emit refreshSettled();
  if (round->error) std::rethrow_exception(round->error);
}

QCoro::Task<> FirebaseAuthClient::reload() {
  const auto alive = lifetime_.token();
  const std::optional<QString> token = co_await idToken(false);
  if (!alive || !token || !session_) co_return;
  const quint64 generation = generation_;
  const Json body = {{"idToken", toStd(*token)}};
  auto [lookedUp, failure] =
      co_await settle(call(identityUrl(QStringLiteral("lookup")), "application/json",
                           QByteArray::fromStdString(body.dump())));
  if (failure) {
    // Only the service's own refusal can end the session; anything else goes on up as it is.
    const auto code = readError(
        failure,
        [](const std::exception& e) -> std::optional<QString> {
          if (const auto* refusal = dynamic_cast<const FirebaseAuthException*>(&e))
            return refusal->code();
          return std::nullopt;
        },
        std::optional<QString>());
    if (!code) std::rethrow_exception(failure);
    if (alive && generation == generation_ && isDefinitiveRefusal(*code)) endSession();
    if (alive && !session_) co_await secrets_->remove(storageKey_);
    std::rethrow_exception(failure);
  }
  const Json reply = std::move(*lookedUp);
  if (!alive || generation != generation_ || !session_) co_return;
  const auto users = reply.find("users");
  if (users == reply.end() || !users->is_array() || users->empty() || !(*users)[0].is_object())
    co_return;
  const Json& found = (*users)[0];
  FirebaseUser next{session_->user.uid, textOrNone(found, "email"),
                    textOrNone(found, "displayName"), textOrNone(found, "photoUrl")};
  if (next == session_->user) co_return;
  session_->user = next;
  emit userChanged();
  co_await persist();
}

QCoro::Task<> FirebaseAuthClient::updateDisplayName(QString name) {
  const auto alive = lifetime_.token();
  const std::optional<QString> token = co_await idToken(false);
  if (!alive || !token || !session_) co_return;
  const quint64 generation = generation_;
  const Json body = {
      {"idToken", toStd(*token)}, {"displayName", toStd(name)}, {"returnSecureToken", true}};
  const Json reply = co_await call(identityUrl(QStringLiteral("update")), "application/json",
                                   QByteArray::fromStdString(body.dump()));
  if (!alive || generation != generation_ || !session_) co_return;
  if (reply.contains("idToken"))
    adoptToken(reply["idToken"], reply.contains("expiresIn") ? reply["expiresIn"] : Json());
  if (auto next = textOrNone(reply, "refreshToken")) session_->refreshToken = *next;
  std::optional<QString> displayName = textOrNone(reply, "displayName");
  if (!reply.contains("displayName"))
    displayName = name.isEmpty() ? std::nullopt : std::optional(name);
  const bool changed = displayName != session_->user.displayName;
  session_->user.displayName = displayName;
  if (changed) emit userChanged();
  co_await persist();
}

QCoro::Task<> FirebaseAuthClient::signOut() {
  endSession();
  co_await secrets_->remove(storageKey_);
}
