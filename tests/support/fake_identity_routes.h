#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "fake_service.h"

// Google's OAuth endpoints, Firebase Authentication's REST endpoints and `/v1/me`, played by the
// fake service for sign-in tests and for a local development run. The authorisation page
// redirects at once to the loopback page with a code (or with `authorizeError`); the token
// endpoint checks the PKCE verifier against the challenge the page was given.
struct FakeIdentity {
  // The account Google signs in.
  std::string uid = "uid-ada";
  std::string email = "ada@example.com";
  std::string name = "Ada Lovelace";
  std::string photoUrl = "https://example.com/ada.png";
  // The `access` object /v1/me answers, as JSON text.
  std::string access = R"({"state":"active"})";
  // The `ui` switches /v1/me answers, as JSON text.
  std::string ui = "{}";

  // Scripted answers. Each empty optional means the normal answer.
  std::optional<std::string> authorizeError;  // "access_denied", "server_error", …
  std::optional<std::string> tokenReply;      // a body the token endpoint answers with 200
  bool omitAccessToken = false;               // Google answers without `access_token`
  std::optional<std::string> refreshRefusal;  // "TOKEN_EXPIRED", …: every refresh is refused
  int expiresInSeconds = 3600;

  // Everything issued so far; tokens are plain texts that name the account and a serial.
  std::string googleIdToken() const { return "google-id-" + uid; }
  std::string googleAccessToken() const { return "google-access-" + uid; }
  std::string lastIdToken() const;
  std::string lastRefreshToken() const;
  int idTokensIssued() const;
  // Whether a Firebase identity token was issued and is still accepted.
  bool acceptsIdToken(const std::string& token) const;
  // Makes every identity token issued so far stale, as an expiry would.
  void expireIdTokens();

  mutable std::mutex mutex;
  std::set<std::string> codes;          // "code|challenge"
  std::set<std::string> refreshTokens;  // valid refresh tokens
  std::set<std::string> idTokens;       // accepted identity tokens
  std::string newestIdToken;
  std::string newestRefreshToken;
  int serial = 0;

  // Issues a fresh identity token (and a refresh token when asked); takes the mutex.
  std::string issueIdToken();
  std::string issueRefreshToken();
};

// Installs the routes on the service; the identity must outlive it.
void installIdentityRoutes(FakeService& service, FakeIdentity& identity);
