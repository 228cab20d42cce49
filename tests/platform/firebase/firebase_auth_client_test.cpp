/*
 * Drives the Firebase sign-in client against a local fake of the identity service and checks its
 * session from sign-in to sign-out. The fixture joins a fake HTTP service, the identity state
 * behind its routes, a clock moved by hand and an in-memory secret store, and both of the client's
 * endpoints point at the fake service. Tests sign in, then count requests to /v1/token to tell a
 * cached token from a refresh, and count userChanged signals to see what the application would
 * hear. A restart is played by a second client on the same store.
 */
#include "platform/firebase/firebase_auth_client.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <chrono>

#include "core/utils/log.h"
#include "fake_clock.h"
#include "fake_identity_routes.h"
#include "fake_service.h"
#include "run_until.h"

namespace {

// The name the session is kept under. makeClient hands it to the client, and the tests look it up
// in the store to see whether a session is kept.
constexpr auto kKey = "brivo.auth.test";

class FirebaseAuthClientTest : public ::testing::Test {
 protected:
  // Runs after the members are built, so the client already exists, but before a test body sends
  // its first request.
  FirebaseAuthClientTest() { installIdentityRoutes(service, identity); }

  // Each client starts with no user in memory. What two of them share is the store passed in,
  // which is how a session passes from one to the next.
  std::shared_ptr<FirebaseAuthClient> makeClient(std::shared_ptr<SecretStore> store) {
    return std::make_shared<FirebaseAuthClient>(
        QStringLiteral("api-key"),
        FirebaseAuthClient::Endpoints{service.baseUrl(), service.baseUrl()}, http, clock,
        std::move(store), QString::fromLatin1(kKey));
  }

  void signIn(FirebaseAuthClient& c) {
    await(c.signInWithGoogle(QString::fromStdString(identity.googleIdToken()),
                             QString::fromStdString(identity.googleAccessToken())));
  }

  FakeService service;
  FakeIdentity identity;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<QNetworkAccessManager> http = std::make_shared<QNetworkAccessManager>();
  std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
  // Has to stay last: members are initialised in the order of declaration, and makeClient uses
  // service, http, clock and the store.
  std::shared_ptr<FirebaseAuthClient> client = makeClient(secrets);
};

}  // namespace

TEST_F(FirebaseAuthClientTest, SignsInWithTheGoogleCredentialAndKeepsTheSession) {
  QSignalSpy changes(client.get(), &FirebaseAuthClient::userChanged);
  signIn(*client);
  ASSERT_TRUE(client->currentUser());
  EXPECT_EQ(client->currentUser()->uid, "uid-ada");
  EXPECT_EQ(client->currentUser()->email, "ada@example.com");
  EXPECT_EQ(client->currentUser()->displayName, "Ada Lovelace");
  EXPECT_EQ(client->currentUser()->photoUrl, "https://example.com/ada.png");
  // The whole sign-in is one change, not one for each field of the user.
  EXPECT_EQ(changes.count(), 1);
  EXPECT_TRUE(secrets->contains(kKey));

  const auto request = service.requestsTo("POST", "/v1/accounts:signInWithIdp").at(0);
  EXPECT_EQ(request.queryValue("key"), "api-key");
  EXPECT_FALSE(request.hasHeader("Authorization"));
}

TEST_F(FirebaseAuthClientTest, CachesTheTokenUntilItNearsExpiryAndForceBypassesTheCache) {
  using namespace std::chrono_literals;
  signIn(*client);
  const QString first = QString::fromStdString(identity.lastIdToken());
  EXPECT_EQ(await(client->idToken()), first);
  // The token lasts an hour and is renewed in its last five minutes. At 54 minutes six are left,
  // so the cached token is returned; two minutes later four are left, and the next call refreshes.
  clock->advance(54min);
  EXPECT_EQ(await(client->idToken()), first);
  EXPECT_EQ(service.count("POST", "/v1/token"), 0);

  clock->advance(2min);  // within five minutes of the hour
  const auto renewed = await(client->idToken());
  EXPECT_EQ(service.count("POST", "/v1/token"), 1);
  EXPECT_NE(renewed, first);
  EXPECT_EQ(renewed, QString::fromStdString(identity.lastIdToken()));

  // The token was renewed just before and the clock has not moved, so only the argument can cause
  // this second request.
  const auto forced = await(client->idToken(true));
  EXPECT_EQ(service.count("POST", "/v1/token"), 2);
  EXPECT_NE(forced, renewed);
  const auto body = service.requestsTo("POST", "/v1/token").at(0).body;
  EXPECT_NE(body.find("grant_type=refresh_token"), std::string::npos);
}

TEST_F(FirebaseAuthClientTest, ConcurrentCallersShareOneRefresh) {
  signIn(*client);
  std::optional<QString> a, b;
  // Both calls are made before either is awaited. QCoro tasks start running when called, so the
  // second finds the first one's refresh under way. Awaiting the first before making the second
  // call would give two requests.
  auto both = [&]() -> QCoro::Task<> {
    auto first = client->idToken(true);
    auto second = client->idToken(true);
    a = co_await std::move(first);
    b = co_await std::move(second);
  };
  await(both());
  EXPECT_EQ(service.count("POST", "/v1/token"), 1);
  EXPECT_EQ(a, b);
}

TEST_F(FirebaseAuthClientTest, NobodySignedInHasNoToken) {
  EXPECT_FALSE(await(client->idToken()));
  EXPECT_FALSE(await(client->idToken(true)));
  // Even a forced call returns empty without asking the service, as there is no refresh token to
  // send.
  EXPECT_TRUE(service.requests().empty());
}

// Runs the same test once for each error code that ends a session, on the fixture above.
class RefusedRefresh : public FirebaseAuthClientTest,
                       public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedRefresh, SignsTheUserOutLocally) {
  signIn(*client);
  QSignalSpy changes(client.get(), &FirebaseAuthClient::userChanged);
  identity.refreshRefusal = GetParam();
  // The caller that meets the refusal gets the exception, and the same refusal ends the session:
  // the user is cleared, one change is signalled and the stored entry is removed. The later
  // idToken call then returns empty instead of throwing.
  EXPECT_THROW(await(client->idToken(true)), FirebaseAuthException);
  EXPECT_FALSE(client->currentUser());
  EXPECT_EQ(changes.count(), 1);
  EXPECT_FALSE(secrets->contains(kKey));
  EXPECT_FALSE(await(client->idToken()));
}

INSTANTIATE_TEST_SUITE_P(FirebaseAuthClient, RefusedRefresh,
                         ::testing::Values("TOKEN_EXPIRED", "USER_DISABLED", "USER_NOT_FOUND",
                                           "INVALID_REFRESH_TOKEN"));

TEST_F(FirebaseAuthClientTest, ATransientRefreshFailureKeepsTheSession) {
  signIn(*client);
  // Queued answers are served in order ahead of the normal route. The first forced call gets the
  // 503, the second the 400 whose code does not end a session, and the third reaches the route and
  // succeeds.
  service.enqueue("POST", "/v1/token", FakeService::Response::json(503, "unavailable"));
  service.enqueue(
      "POST", "/v1/token",
      FakeService::Response::json(400, R"({"error":{"message":"TOO_MANY_ATTEMPTS_TRY_LATER"}})"));
  EXPECT_THROW(await(client->idToken(true)), FirebaseAuthException);
  EXPECT_THROW(await(client->idToken(true)), FirebaseAuthException);
  ASSERT_TRUE(client->currentUser());
  EXPECT_TRUE(secrets->contains(kKey));
  EXPECT_TRUE(await(client->idToken(true)));
}

TEST_F(FirebaseAuthClientTest, ARestartWithTheKeptSessionIsSignedInWithoutSigningInAgain) {
  signIn(*client);
  // The first client is gone before the second is made, so the session can only come from the
  // store.
  client.reset();
  auto restarted = makeClient(secrets);
  QSignalSpy changes(restarted.get(), &FirebaseAuthClient::userChanged);
  await(restarted->restore());
  ASSERT_TRUE(restarted->currentUser());
  EXPECT_EQ(restarted->currentUser()->uid, "uid-ada");
  EXPECT_EQ(restarted->currentUser()->displayName, "Ada Lovelace");
  EXPECT_EQ(changes.count(), 1);
  const auto token = await(restarted->idToken());  // refreshed with the kept refresh token
  EXPECT_EQ(token, QString::fromStdString(identity.lastIdToken()));
  EXPECT_EQ(service.count("POST", "/v1/token"), 1);
  EXPECT_EQ(service.count("POST", "/v1/accounts:signInWithIdp"), 1);

  await(restarted->signOut());
  EXPECT_FALSE(secrets->contains(kKey));
  // Signing out removed the stored entry, so a further client on the same store restores nobody.
  auto again = makeClient(secrets);
  await(again->restore());
  EXPECT_FALSE(again->currentUser());
}

TEST_F(FirebaseAuthClientTest, WithoutAKeychainTheSessionLastsForTheProcessAndIsNeverLogged) {
  LogCapture log;
  // The argument makes a store that stands for a machine without a keychain: the client works, but
  // a later client finds nothing in it.
  auto store = std::make_shared<MemorySecretStore>(false);
  auto local = makeClient(store);
  signIn(*local);
  await(local->idToken(true));
  EXPECT_TRUE(local->currentUser());
  // The sign-in and the forced refresh together log a single line, so the missing keychain is
  // reported once.
  EXPECT_EQ(log.lines().size(), 1);
  EXPECT_TRUE(log.lines().value(0).startsWith("[auth] no keychain service"));
  const QString refreshToken = QString::fromStdString(identity.lastRefreshToken());
  for (const auto& line : log.lines()) {
    EXPECT_FALSE(line.contains(refreshToken));
    EXPECT_FALSE(line.contains("fb-id-"));
  }
  auto restarted = makeClient(store);
  await(restarted->restore());
  EXPECT_FALSE(restarted->currentUser());
}

TEST_F(FirebaseAuthClientTest, ARefusedCredentialCarriesFirebasesCodeAndMessage) {
  // Caught by hand because the exception's code and message are checked. FAIL is reached only when
  // nothing was thrown.
  try {
    await(client->signInWithGoogle(QStringLiteral("forged"), std::nullopt));
    FAIL() << "expected a refusal";
  } catch (const FirebaseAuthException& e) {
    EXPECT_EQ(e.code(), "INVALID_IDP_RESPONSE");
    EXPECT_EQ(e.message(), "The supplied auth credential is malformed");
  }
  EXPECT_FALSE(client->currentUser());
}

TEST_F(FirebaseAuthClientTest, AProfileUpdateIsAUserChange) {
  signIn(*client);
  // Made after the sign-in, so that the sign-in's own signal is not counted.
  QSignalSpy changes(client.get(), &FirebaseAuthClient::userChanged);
  await(client->updateDisplayName(QStringLiteral("Ada King")));
  EXPECT_EQ(client->currentUser()->displayName, "Ada King");
  EXPECT_EQ(changes.count(), 1);
  await(client->reload());  // the service agrees: nothing new
  EXPECT_EQ(changes.count(), 1);
  // Changed at the service only. The client learns of it on the next reload, which then counts as
  // a change.
  identity.email = "ada@king.example";
  await(client->reload());
  EXPECT_EQ(client->currentUser()->email, "ada@king.example");
  EXPECT_EQ(changes.count(), 2);
}

TEST_F(FirebaseAuthClientTest, ASignOutDuringARefreshIsNotUndoneByItsAnswer) {
  signIn(*client);
  // The final true makes the service hold this answer until releaseHeld, which keeps the refresh
  // under way while the user signs out.
  service.enqueue(
      "POST", "/v1/token",
      FakeService::Response{200,
                            R"({"id_token":"late","expires_in":"3600","refresh_token":"r"})",
                            "application/json",
                            {},
                            true});
  bool done = false;
  std::optional<QString> token;
  // The lambda needs a name that outlives the call: the coroutine still uses its captures after it
  // has been suspended.
  auto asking = [&]() -> QCoro::Task<> {
    try {
      // The overtaken refresh may throw or return empty, and both are accepted. done is set either
      // way, or the wait below would time out.
      token = co_await client->idToken(true);
    } catch (...) {
    }
    done = true;
  };
  auto running = asking();
  // Signing out before the request has arrived would not test the overlap, so the order is
  // request, sign-out, then the held answer.
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/token") == 1; }));
  await(client->signOut());
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return done; }));
  EXPECT_FALSE(client->currentUser());
  EXPECT_FALSE(token);
  EXPECT_FALSE(secrets->contains(kKey));
}
