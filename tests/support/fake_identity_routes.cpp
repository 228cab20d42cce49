/*
 * Plays a whole sign-in in memory: an authorisation redirect, a code exchange, a sign-in that
 * issues tokens, their refresh, and account requests that demand an accepted identity token. Each
 * step checks what the step before handed out, so a client has to go through them in order. Codes
 * and tokens live in sets under one mutex, which the issuing and checking methods lock themselves;
 * handlers must therefore not hold it when calling them. Scripted fields on the identity replace
 * the normal answer where they are set.
 */
#include "fake_identity_routes.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <nlohmann/json.hpp>

#include "fake_routes.h"

using Json = nlohmann::ordered_json;
using Response = FakeService::Response;
using fake_routes::bodyOf;

namespace {

// Returns the first value under the key, percent-decoded. A missing key and an empty value both
// give an empty string.
std::string formValue(const std::string& body, const std::string& key) {
  const QUrlQuery form(QString::fromStdString(body));
  for (const auto& [k, v] : form.queryItems(QUrl::FullyDecoded))
    if (k.toStdString() == key) return v.toStdString();
  return {};
}

// The S256 form of PKCE: the 32-byte SHA-256 hash becomes 44 base64url characters, and dropping
// the single "=" leaves 43. The padding has to go, or the text would not equal the challenge a
// client sends.
std::string challengeOf(const std::string& verifier) {
  return QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256)
      .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
      .toStdString();
}

// Refusals from the Firebase routes share this shape and status 400; a client tells them apart by
// the message.
Response firebaseError(const std::string& message) {
  return Response::json(400, Json{{"error", {{"code", 400}, {"message", message}}}}.dump());
}

std::string withQuery(const std::string& base, const QUrlQuery& query) {
  QUrl url(QString::fromStdString(base));
  if (url.path().isEmpty()) url.setPath(QStringLiteral("/"));
  // Replaces a query already present in the redirect address.
  url.setQuery(query);
  return url.toString(QUrl::FullyEncoded).toStdString();
}

}  // namespace

std::string FakeIdentity::lastIdToken() const {
  std::lock_guard lock(mutex);
  return newestIdToken;
}

std::string FakeIdentity::lastRefreshToken() const {
  std::lock_guard lock(mutex);
  return newestRefreshToken;
}

// The serial grows by one with each identity token and is not reset by expireIdTokens, so this
// counts stale tokens too.
int FakeIdentity::idTokensIssued() const {
  std::lock_guard lock(mutex);
  return serial;
}

bool FakeIdentity::acceptsIdToken(const std::string& token) const {
  std::lock_guard lock(mutex);
  return idTokens.count(token) > 0;
}

// Refresh tokens stay valid, so a client can recover by refreshing. lastIdToken still returns the
// newest token, though it is no longer accepted.
void FakeIdentity::expireIdTokens() {
  std::lock_guard lock(mutex);
  idTokens.clear();
}

std::string FakeIdentity::issueIdToken() {
  std::lock_guard lock(mutex);
  // The serial is raised before use, so the first token for the default account is
  // "fb-id-uid-ada-1" and no two tokens of a run are equal.
  newestIdToken = "fb-id-" + uid + "-" + std::to_string(++serial);
  idTokens.insert(newestIdToken);
  return newestIdToken;
}

std::string FakeIdentity::issueRefreshToken() {
  std::lock_guard lock(mutex);
  // Uses the serial as it stands without raising it, so the refresh token carries the number of
  // the identity token issued just before.
  newestRefreshToken = "fb-refresh-" + uid + "-" + std::to_string(serial);
  refreshTokens.insert(newestRefreshToken);
  return newestRefreshToken;
}

void installIdentityRoutes(FakeService& service, FakeIdentity& id) {
  // Google's authorisation page: no one to ask, so it answers at once.
  service.on("GET", "/o/oauth2/v2/auth", [&id](const FakeService::Request& r) {
    const std::string redirect = r.queryValue("redirect_uri");
    QUrlQuery answer;
    // A scripted error comes first, even for a malformed request, and no code is stored.
    if (id.authorizeError) {
      answer.addQueryItem("error", QString::fromStdString(*id.authorizeError));
    } else if (r.queryValue("code_challenge_method") != "S256" ||
               r.queryValue("code_challenge").empty() || r.queryValue("client_id").empty()) {
      answer.addQueryItem("error", "invalid_request");
    } else {
      // Derived from the state and the challenge, so the same request gets the same code within a
      // run.
      const std::string code =
          "code-" + std::to_string(std::hash<std::string>{}(r.queryValue("state") +
                                                            r.queryValue("code_challenge")));
      {
        std::lock_guard lock(id.mutex);
        // Code and challenge are stored as one text, so the exchange can check both with a single
        // lookup.
        id.codes.insert(code + "|" + r.queryValue("code_challenge"));
      }
      answer.addQueryItem("code", QString::fromStdString(code));
      answer.addQueryItem("scope", "email profile openid");
    }
    // Added for errors as well as for a code, because the client matches the redirect to its own
    // request by the state.
    answer.addQueryItem("state", QString::fromStdString(r.queryValue("state")));
    Response response{302, "", "text/html", {{"Location", withQuery(redirect, answer)}}};
    return response;
  });

  service.on("POST", "/token", [&id](const FakeService::Request& r) {
    // Answers before the code is looked at, so a scripted reply leaves the code unused and still
    // valid.
    if (id.tokenReply) return Response::json(200, *id.tokenReply);
    const std::string code = formValue(r.body, "code");
    const std::string verifier = formValue(r.body, "code_verifier");
    bool known = false;
    {
      std::lock_guard lock(id.mutex);
      // The challenge is recomputed from the verifier, so a wrong verifier finds nothing and
      // leaves the stored code in place. A match erases it, which makes a code work once.
      known = id.codes.erase(code + "|" + challengeOf(verifier)) > 0;
    }
    // The code is already spent by now, so a wrong grant type with a good code and verifier still
    // uses it up.
    if (formValue(r.body, "grant_type") != "authorization_code" || !known)
      return Response::json(400, R"({"error":"invalid_grant"})");
    Json answer = {{"access_token", id.googleAccessToken()},
                   {"expires_in", 3599},
                   {"id_token", id.googleIdToken()},
                   {"scope", "openid email profile"},
                   {"token_type", "Bearer"}};
    if (id.omitAccessToken) answer.erase("access_token");
    return Response::json(200, answer.dump());
  });

  service.on("POST", "/v1/accounts:signInWithIdp", [&id](const FakeService::Request& r) {
    // The form travels as text inside a JSON body, so it is unpacked twice: first the JSON field,
    // then its form values.
    const std::string postBody = bodyOf(r).value("postBody", "");
    if (formValue(postBody, "id_token") != id.googleIdToken() ||
        formValue(postBody, "providerId") != "google.com")
      return firebaseError("INVALID_IDP_RESPONSE : The supplied auth credential is malformed");
    // Issued before the refresh token, whose number follows it: a first sign-in gives
    // "fb-id-uid-ada-1" and "fb-refresh-uid-ada-1".
    const std::string idToken = id.issueIdToken();
    const Json answer = {{"localId", id.uid},
                         {"email", id.email},
                         {"displayName", id.name},
                         {"photoUrl", id.photoUrl},
                         {"idToken", idToken},
                         {"refreshToken", id.issueRefreshToken()},
                         {"expiresIn", std::to_string(id.expiresInSeconds)}};
    return Response::json(200, answer.dump());
  });

  service.on("POST", "/v1/token", [&id](const FakeService::Request& r) {
    if (id.refreshRefusal) return firebaseError(*id.refreshRefusal);
    const std::string token = formValue(r.body, "refresh_token");
    bool known = false;
    {
      std::lock_guard lock(id.mutex);
      // Looked up without erasing: the same refresh token is handed back below and works again.
      // Only the identity token is new.
      known = id.refreshTokens.count(token) > 0;
    }
    if (formValue(r.body, "grant_type") != "refresh_token" || !known)
      return firebaseError("INVALID_REFRESH_TOKEN");
    const Json answer = {
        {"access_token", "ya29.fake"},   {"expires_in", std::to_string(id.expiresInSeconds)},
        {"token_type", "Bearer"},        {"refresh_token", token},
        {"id_token", id.issueIdToken()}, {"user_id", id.uid}};
    return Response::json(200, answer.dump());
  });

  service.on("POST", "/v1/accounts:lookup", [&id](const FakeService::Request& r) {
    if (!id.acceptsIdToken(bodyOf(r).value("idToken", "")))
      return firebaseError("INVALID_ID_TOKEN");
    const Json user = {{"localId", id.uid},
                       {"email", id.email},
                       {"displayName", id.name},
                       {"photoUrl", id.photoUrl}};
    return Response::json(200, Json{{"users", Json::array({user})}}.dump());
  });

  service.on("POST", "/v1/accounts:update", [&id](const FakeService::Request& r) {
    const Json body = bodyOf(r);
    if (!id.acceptsIdToken(body.value("idToken", ""))) return firebaseError("INVALID_ID_TOKEN");
    // A name that is missing or not a string leaves the account as it is, and the answer still
    // succeeds. A changed name shows up in later lookups and in the profile.
    if (body.contains("displayName") && body["displayName"].is_string())
      id.name = body["displayName"].get<std::string>();
    const Json answer = {{"localId", id.uid}, {"email", id.email}, {"displayName", id.name}};
    return Response::json(200, answer.dump());
  });

  service.on("GET", "/v1/me", [&id](const FakeService::Request& r) {
    const std::string header = r.header("Authorization");
    const std::string prefix = "Bearer ";
    // The prefix must stand at the very start of the header and match in case; a missing header
    // fails the same test.
    if (header.rfind(prefix, 0) != 0 || !id.acceptsIdToken(header.substr(prefix.size())))
      return Response::json(401, R"({"error":{"code":"unauthorized","message":"Sign in again."}})");
    // The two texts are treated differently below: "access" passes on any valid JSON and falls
    // back to {} only when it cannot be parsed, while "ui" has to be an object.
    Json access = Json::parse(id.access, nullptr, false);
    const Json ui = Json::parse(id.ui, nullptr, false);
    const Json me = {{"id", id.uid},
                     {"email", id.email},
                     {"name", id.name},
                     {"photoUrl", id.photoUrl},
                     {"createdAt", "2025-11-02T10:00:00Z"},
                     {"provider", "google"},
                     {"phoneEnding", nullptr},
                     {"access", access.is_discarded() ? Json::object() : access},
                     {"ui", ui.is_object() ? ui : Json::object()}};
    return Response::json(200, me.dump());
  });
}
