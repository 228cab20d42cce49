/*
 * Checks the parts of Google's desktop sign-in that need no network: drawing the verifier and
 * state, building the authorization address, reading the redirect, listing the token request
 * fields and picking the tokens out of the answer. Each helper gets fixed input and is compared
 * with an exact result, mostly through tables of cases. The random generators are seeded with
 * constants, so a failure repeats on every run.
 */
#include "features/auth/domain/google_desktop_oauth.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

namespace {

// The redirect address has no trailing slash. The authorization address and the token request must
// both repeat it exactly, since OAuth requires the two to match.
const GoogleDesktopOAuth oauth(QStringLiteral("client-1.apps"), QStringLiteral("GOCSPX-secret"),
                               QStringLiteral("http://127.0.0.1:43823"),
                               QStringLiteral("https://accounts.example"),
                               QStringLiteral("https://oauth2.example"));

}  // namespace

TEST(GoogleDesktopOAuth, VerifierAndStateAreDrawnFromTheUnreservedAlphabet) {
  QRandomGenerator random(7);
  const QString alphabet = QString::fromLatin1(kUrlSafeAlphabet);
  // 26 capitals, 26 small letters, 10 digits and the four marks - . _ ~ make 66.
  EXPECT_EQ(alphabet.size(), 66);
  const QString verifier = randomUrlSafe(random);
  const QString state = randomUrlSafe(random, 32);
  // The default length of 64 lies within the 43 to 128 characters that PKCE allows for a verifier.
  EXPECT_EQ(verifier.size(), 64);
  EXPECT_EQ(state.size(), 32);
  for (const QChar c : verifier + state) EXPECT_TRUE(alphabet.contains(c)) << int(c.unicode());
  EXPECT_NE(randomUrlSafe(random), randomUrlSafe(random));

  // Every character of the alphabet can come up, the last one included.
  QString many;
  // 40 draws of 64 give 2560 characters, about 39 for each of the 66. A missing one therefore
  // points to a range that stops short, not to chance.
  for (int i = 0; i < 40; ++i) many += randomUrlSafe(random);
  for (const QChar c : alphabet) EXPECT_TRUE(many.contains(c)) << int(c.unicode());
}

TEST(GoogleDesktopOAuth, ChallengeIsRfc7636S256WithoutPadding) {
  // The example of RFC 7636, appendix B.
  EXPECT_EQ(pkceChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
            QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
  QRandomGenerator random(3);
  // A SHA-256 digest has 32 bytes, which Base64 writes as 43 characters and one padding sign. PKCE
  // wants that sign dropped.
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(pkceChallenge(randomUrlSafe(random)).contains('='));
}

TEST(GoogleDesktopOAuth, AuthorizationUrlCarriesItsParametersInOrder) {
  // Not a real challenge: + / and = are there because they need escaping in a query, where a bare
  // + may be read as a space. The decoded list checks the values and the last line checks the
  // encoded form.
  const QUrl url = oauth.authorizationUrl(QStringLiteral("chal+/="), QStringLiteral("st~ate"));
  EXPECT_EQ(url.scheme(), "https");
  EXPECT_EQ(url.host(), "accounts.example");
  EXPECT_EQ(url.path(), "/o/oauth2/v2/auth");
  const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
  const QList<QPair<QString, QString>> expected{{"client_id", "client-1.apps"},
                                                {"redirect_uri", "http://127.0.0.1:43823"},
                                                {"response_type", "code"},
                                                {"scope", "openid email profile"},
                                                {"state", "st~ate"},
                                                {"code_challenge", "chal+/="},
                                                {"code_challenge_method", "S256"},
                                                {"prompt", "select_account"}};
  EXPECT_EQ(items, expected);
  EXPECT_TRUE(url.toString(QUrl::FullyEncoded).contains("chal%2B%2F%3D"));
}

TEST(GoogleDesktopOAuth, TokenRequestFieldsInOrder) {
  const QList<QPair<QString, QString>> expected{{"grant_type", "authorization_code"},
                                                {"code", "c-1"},
                                                {"code_verifier", "v-1"},
                                                {"client_id", "client-1.apps"},
                                                {"client_secret", "GOCSPX-secret"},
                                                {"redirect_uri", "http://127.0.0.1:43823"}};
  EXPECT_EQ(oauth.tokenRequest("c-1", "v-1"), expected);
  EXPECT_EQ(oauth.tokenEndpoint(), QUrl("https://oauth2.example/token"));
}

// The error parameter is looked at first, then the state, then the code. With error=access_denied
// and a foreign state the result is a cancellation, not a mismatch. An error that is present but
// empty still fails, even beside a valid state and code.
TEST(DesktopCallback, ReadsTheAnswerInItsOrderOfRules) {
  struct Case {
    const char* url;
    DesktopCallback::Outcome expected;
  };
  const Case cases[] = {
      {"http://127.0.0.1:43823/?state=s&code=abc", CallbackCode{"abc"}},
      {"http://127.0.0.1:43823?state=s&code=a%2Fb", CallbackCode{"a/b"}},
      {"http://127.0.0.1:43823/?error=access_denied&state=s", CallbackCancelled{}},
      // A refusal counts as one whatever the state says.
      {"http://127.0.0.1:43823/?error=access_denied&state=other", CallbackCancelled{}},
      {"http://127.0.0.1:43823/?error=server_error&state=s&code=abc",
       CallbackFailed{"server_error"}},
      {"http://127.0.0.1:43823/?error=&state=s&code=abc", CallbackFailed{""}},
      {"http://127.0.0.1:43823/?state=other&code=abc", CallbackFailed{"state_mismatch"}},
      {"http://127.0.0.1:43823/?code=abc", CallbackFailed{"state_mismatch"}},
      {"http://127.0.0.1:43823/?state=s", CallbackFailed{"no_code"}},
      {"http://127.0.0.1:43823/?state=s&code=", CallbackFailed{"no_code"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DesktopCallback::read(QUrl(c.url), "s"), c.expected) << c.url;
}

// Decides only whether a request belongs to this attempt, not whether it succeeded: a matching
// state without a code counts here, and DesktopCallback::read then reports no_code. An empty state
// never matches, not even an empty expected one. A missing path and a lone slash both count as the
// root.
TEST(DesktopCallback, AnswersAttemptOnlyAtTheRootWithTheSameState) {
  struct Case {
    const char* url;
    const char* state;
    bool answers;
  };
  const Case cases[] = {
      {"http://127.0.0.1:43823/?state=s&code=x", "s", true},
      {"http://127.0.0.1:43823?state=s", "s", true},
      {"http://127.0.0.1:43823/?state=s&error=access_denied", "s", true},
      {"http://127.0.0.1:43823/favicon.ico?state=s", "s", false},
      {"http://127.0.0.1:43823/callback?state=s&code=x", "s", false},
      {"http://127.0.0.1:43823/?state=t&code=x", "s", false},
      {"http://127.0.0.1:43823/?code=x", "s", false},
      {"http://127.0.0.1:43823/?state=&code=x", "", false},
      {"http://127.0.0.1:43823/", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(answersAttempt(QUrl(c.url), c.state), c.answers) << c.url << " / " << c.state;
}

TEST(GoogleDesktopOAuth, GoogleTokensNeedANonEmptyIdToken) {
  struct Case {
    const char* json;
    std::optional<GoogleTokens> expected;
  };
  // An access token of the wrong type is treated as absent, while the ID token must be a non-empty
  // string or there is no result at all. A top-level array also gives no result and does not
  // throw.
  const Case cases[] = {
      {R"({"id_token":"i","access_token":"a"})", GoogleTokens{"i", "a"}},
      {R"({"id_token":"i"})", GoogleTokens{"i", std::nullopt}},
      {R"({"id_token":"i","access_token":7})", GoogleTokens{"i", std::nullopt}},
      {R"({"id_token":"","access_token":"a"})", std::nullopt},
      {R"({"id_token":5})", std::nullopt},
      {R"({"access_token":"a"})", std::nullopt},
      {R"([])", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(googleTokensOf(Json::parse(c.json)), c.expected) << c.json;
}
