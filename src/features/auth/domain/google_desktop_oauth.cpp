/*
 * Builds and reads the messages of Google's authorisation-code flow without doing any network work
 * itself. An attempt draws a random verifier and state, sends the verifier's challenge and the
 * state in the authorisation URL, matches the redirect against that state, and trades the code
 * together with the verifier for tokens. The caller must therefore keep both values until the
 * exchange is done.
 */
#include "features/auth/domain/google_desktop_oauth.h"

#include <QCryptographicHash>
#include <QUrlQuery>

#include "build_config.h"

namespace {

// Tells a missing key (nothing) from one that is present but empty, which queryItemValue alone
// would not.
std::optional<QString> queryValue(const QUrlQuery& query, const QString& key) {
  if (!query.hasQueryItem(key)) return std::nullopt;
  return query.queryItemValue(key, QUrl::FullyDecoded);
}

}  // namespace

// An error is looked for first, so an answer carrying both an error and a code never yields the
// code. Only access_denied counts as the user's own refusal.
DesktopCallback::Outcome DesktopCallback::read(const QUrl& url, const QString& expectedState) {
  const QUrlQuery query(url);
  if (const auto error = queryValue(query, QStringLiteral("error"))) {
    if (*error == QLatin1String("access_denied")) return CallbackCancelled{};
    return CallbackFailed{*error};
  }
  // A missing state is an empty optional, which differs from any string, even an empty one.
  if (queryValue(query, QStringLiteral("state")) != expectedState)
    return CallbackFailed{QStringLiteral("state_mismatch")};
  const auto code = queryValue(query, QStringLiteral("code"));
  if (!code || code->isEmpty()) return CallbackFailed{QStringLiteral("no_code")};
  return CallbackCode{*code};
}

QUrl GoogleDesktopOAuth::authorizationUrl(const QString& challenge, const QString& state) const {
  QUrl url(accountsUrl_ + QStringLiteral("/o/oauth2/v2/auth"));
  QUrlQuery query;
  const QList<QPair<QString, QString>> items{
      {QStringLiteral("client_id"), clientId_},
      {QStringLiteral("redirect_uri"), redirectUri_},
      {QStringLiteral("response_type"), QStringLiteral("code")},
      {QStringLiteral("scope"), QStringLiteral("openid email profile")},
      {QStringLiteral("state"), state},
      {QStringLiteral("code_challenge"), challenge},
      {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
      {QStringLiteral("prompt"), QStringLiteral("select_account")},
  };
  // Percent-encoded by hand: QUrlQuery leaves ":" "/" and "+" alone, and Google reads a "+" in
  // a query as a space.
  QByteArray encoded;
  for (const auto& [key, value] : items) {
    if (!encoded.isEmpty()) encoded += '&';
    encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
  }
  // The query is already encoded, for instance the scope as openid%20email%20profile, and
  // StrictMode takes it as it stands instead of correcting it.
  url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
  return url;
}

// The redirect URI has to be the one sent in the authorisation URL, and the verifier the one whose
// challenge went with it; otherwise Google refuses the exchange.
QList<QPair<QString, QString>> GoogleDesktopOAuth::tokenRequest(const QString& code,
                                                                const QString& verifier) const {
  return {{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
          {QStringLiteral("code"), code},
          {QStringLiteral("code_verifier"), verifier},
          {QStringLiteral("client_id"), clientId_},
          {QStringLiteral("client_secret"), clientSecret_},
          {QStringLiteral("redirect_uri"), redirectUri_}};
}

QUrl GoogleDesktopOAuth::tokenEndpoint() const {
  return QUrl(tokenUrl_ + QStringLiteral("/token"));
}

QString GoogleDesktopOAuth::buildAccountsUrl() {
  return QString::fromUtf8(build_config::kGoogleAccountsUrl);
}

QString GoogleDesktopOAuth::buildTokenUrl() {
  return QString::fromUtf8(build_config::kGoogleTokenUrl);
}

// The alphabet has 66 characters, so bounded(66) draws an index from 0 to 65. The default length
// of 64 lies within the 43 to 128 characters that PKCE allows a verifier.
QString randomUrlSafe(QRandomGenerator& random, int length) {
  static const QString alphabet = QString::fromLatin1(kUrlSafeAlphabet);
  QString out;
  out.reserve(length);
  for (int i = 0; i < length; ++i)
    out.append(alphabet.at(static_cast<qsizetype>(random.bounded(int(alphabet.size())))));
  return out;
}

// SHA-256 gives 32 bytes, which Base64 turns into 44 characters, the last a "=" that is dropped,
// leaving 43. The Latin-1 conversion loses nothing for a verifier drawn from kUrlSafeAlphabet.
QString pkceChallenge(const QString& verifier) {
  return QString::fromLatin1(
      QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
          .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool answersAttempt(const QUrl& url, const QString& state) {
  // Without this, a request with an empty `state=` would match an attempt that has no state.
  if (state.isEmpty()) return false;
  const QString path = url.path();
  // Browsers also ask the same address for things such as /favicon.ico; only the root page can
  // carry the answer.
  if (!path.isEmpty() && path != QLatin1String("/")) return false;
  return queryValue(QUrlQuery(url), QStringLiteral("state")) == state;
}

// Only the identity token is required. A missing or non-string `access_token` is left out and does
// not spoil the result.
std::optional<GoogleTokens> googleTokensOf(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  const auto id = object.find("id_token");
  if (id == object.end() || !id->is_string() || id->get<std::string>().empty()) return std::nullopt;
  GoogleTokens tokens{toQString(id->get<std::string>()), std::nullopt};
  const auto access = object.find("access_token");
  if (access != object.end() && access->is_string())
    tokens.accessToken = toQString(access->get<std::string>());
  return tokens;
}
