/*
 * Follows a session through the provider container against a fake service: signing in, fetching
 * the user's access, reacting to rejections and signing out. Tests put stored preferences and most
 * service answers in place before start() or signIn(), because the access is fetched as soon as a
 * user appears. Effects that arrive later are awaited with runUntil, and request counts show that
 * no extra fetch was made. Where nothing should happen, the event loop is turned a few times
 * before checking.
 */
#include <gtest/gtest.h>

#include "auth_fixture.h"
#include "core/utils/log.h"
#include "features/auth/data/account_data.h"

namespace {

// There is no SetUp that calls start(), because several tests must first store a session, a cached
// access or an invite for it to find.
class AuthSessionTest : public ::testing::Test, public AuthFixture {
 protected:
  void signIn() {
    await(auth->signInWithGoogle());
    // The sign-in can complete before the container has seen the new session, so the loop runs
    // until it has. A failed assertion here only leaves this helper, not the calling test.
    ASSERT_TRUE(runUntil([&] { return session().has_value(); }));
  }
  // The object is reached through the container, so start() must have run first.
  SessionRejections& rejections() { return *container->read(sessionRejectionsProvider); }
};

}  // namespace

TEST_F(AuthSessionTest, SigningInPublishesTheSessionAndTheAccessIsFetchedWithTheToken) {
  start();
  EXPECT_FALSE(session());
  EXPECT_EQ(access().value().state, AccessState::active);  // nobody: no request
  EXPECT_EQ(service.count("GET", "/v1/me"), 0);

  signIn();
  EXPECT_EQ(uid(), "uid-ada");
  // The pointer is null when the access settled on an error, hence the assertion before it is
  // used.
  const auto* held = settledAccess();
  ASSERT_TRUE(held);
  EXPECT_EQ(held->state, AccessState::active);
  EXPECT_EQ(service.requestsTo("GET", "/v1/me").at(0).header("Authorization"),
            "Bearer " + identity.lastIdToken());
  // The comparison is on the exact text, so field order and the explicit nulls are part of what is
  // checked.
  EXPECT_EQ(prefs->getString("brivo.access.uid-ada"),
            R"({"state":"active","reason":null,"message":null,"canRedeemInvite":false})");
}

TEST_F(AuthSessionTest, ARestartWithAKeptSessionIsSignedInWithoutTheBrowser) {
  {
    // This client is gone before start() makes another, but both use the same secret store. That
    // store is how the session gets from one to the other.
    auto first = makeClient();
    await(first->signInWithGoogle(QString::fromStdString(identity.googleIdToken()), std::nullopt));
  }
  start();
  EXPECT_EQ(session()->userId, "uid-ada");
  EXPECT_EQ(session()->name, "Ada Lovelace");
  EXPECT_EQ(settledAccess()->state, AccessState::active);
  EXPECT_EQ(flow->signIns, 0);
  EXPECT_EQ(service.count("POST", "/v1/token"), 1);  // the kept refresh token, used once
}

TEST_F(AuthSessionTest, TwoUnauthorizedReportsLeadToOneSignOut) {
  start();
  signIn();
  settledAccess();
  LogCapture log;
  // Both reports come with no turn of the event loop between them, so the second arrives before
  // the first sign-out can have finished.
  rejections().report(SessionRejection::unauthorized);
  rejections().report(SessionRejection::unauthorized);
  ASSERT_TRUE(runUntil([&] { return !session().has_value(); }));
  // Waits until the sign-out is over, so that a second one would already show in the count below.
  runUntil([&] { return !container->read(accountActionsProvider)->signingOut(); });
  EXPECT_EQ(flow->signOuts, 1);
  EXPECT_GE(log.lines().count("[auth] the server refused this session; signing out"), 1);
  EXPECT_FALSE(uid());
  EXPECT_FALSE(prefs->contains("brivo.access.uid-ada"));
  EXPECT_FALSE(secrets->contains("brivo.auth.test"));
}

TEST_F(AuthSessionTest, ARejectionWhileSignedOutDoesNothing) {
  start();
  rejections().report(SessionRejection::unauthorized);
  rejections().report(SessionRejection::waitlisted);
  // One turn delivers what is already queued, and the second delivers what that work queued in
  // turn.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(flow->signOuts, 0);
  EXPECT_EQ(access().value().state, AccessState::active);
  EXPECT_EQ(service.count("GET", "/v1/me"), 0);
}

TEST_F(AuthSessionTest, AWaitlistedRejectionHoldsTheUserBackAtOnceThenConfirms) {
  start();
  signIn();
  EXPECT_EQ(settledAccess()->state, AccessState::active);
  // Changed after the first fetch, so only the confirming fetch can bring the message. The state
  // held back at once has none, which is how the wait for a message tells the two apart.
  identity.access = R"({"state":"waitlisted","message":"Soon."})";
  std::vector<AccessState> seen;
  auto sub = container->listen(accountAccessProvider, [&](const AsyncValue<AccountAccess>& v) {
    if (v.hasValue()) seen.push_back(v.value().state);
  });
  rejections().report(SessionRejection::waitlisted);
  ASSERT_TRUE(runUntil([&] { return service.count("GET", "/v1/me") == 2; }));
  ASSERT_TRUE(runUntil([&] { return access().value().message.has_value(); }));
  EXPECT_EQ(seen.front(), AccessState::waitlisted);
  EXPECT_EQ(access().value().message, "Soon.");
  EXPECT_TRUE(session());

  // Already waitlisted: nothing changes and nothing is fetched.
  rejections().report(SessionRejection::waitlisted);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(service.count("GET", "/v1/me"), 2);

  // Disabled: published at once, then confirmed by a fetch.
  rejections().report(SessionRejection::disabled);
  ASSERT_TRUE(runUntil([&] { return service.count("GET", "/v1/me") == 3; }));
  // Searches the whole record, because the fetch may already have replaced the disabled state: the
  // fake service still answers waitlisted.
  EXPECT_NE(std::find(seen.begin(), seen.end(), AccessState::disabled), seen.end());
  // The fetch ends with what the service says, before the test lets go of the client.
  ASSERT_TRUE(runUntil([&] { return seen.back() == AccessState::waitlisted; }));
}

TEST_F(AuthSessionTest, AResumeWhileHeldBackChecksAgain) {
  identity.access = R"({"state":"waitlisted"})";
  start();
  signIn();
  EXPECT_EQ(settledAccess()->state, AccessState::waitlisted);
  identity.access = R"({"state":"active"})";
  lifecycle->move(AppLifecycleState::resumed);
  ASSERT_TRUE(runUntil([&] { return access().value().state == AccessState::active; }));
  lifecycle->move(AppLifecycleState::resumed);  // active: no more checks
  QCoreApplication::processEvents();
  // One fetch came from signing in and one from the first resume; the second resume added none.
  EXPECT_EQ(service.count("GET", "/v1/me"), 2);
}

TEST_F(AuthSessionTest, ARefreshTheServiceRefusesSignsTheUserOut) {
  start();
  signIn();
  settledAccess();
  // With the ID token expired, the API call has to refresh it first. The refusal of that refresh
  // fails the call and also ends the session.
  identity.expireIdTokens();
  identity.refreshRefusal = "TOKEN_EXPIRED";
  auto api = container->read(apiClientProvider);
  EXPECT_THROW(await(api->getJson("/v1/me")), ApiException);
  ASSERT_TRUE(runUntil([&] { return !session().has_value(); }));
  EXPECT_FALSE(uid());
  EXPECT_FALSE(secrets->contains("brivo.auth.test"));
}

TEST_F(AuthSessionTest, TheCachedAccessShowsAtOnceAndTheFetchReplacesIt) {
  prefs->setString("brivo.access.uid-ada", R"({"state":"waitlisted","canRedeemInvite":false})");
  identity.access = R"({"state":"active"})";
  start();
  signIn();
  // Read without waiting for the fetch, so this is the value stored before start(); the service
  // itself says active.
  EXPECT_EQ(access().value().state, AccessState::waitlisted);
  ASSERT_TRUE(runUntil([&] { return access().value().state == AccessState::active; }));
}

TEST_F(AuthSessionTest, APendingInviteAdmitsAWaitlistedUserInTheSameFetch) {
  identity.access = R"({"state":"waitlisted","canRedeemInvite":true})";
  service.on("POST", "/v1/me/invite", [](const FakeService::Request&) {
    return FakeService::Response::json(200, R"({"id":"uid-ada","access":{"state":"active"}})");
  });
  prefs->setString("brivo.invite.pending", "JOIN-42");
  start();
  signIn();
  // settledAccess() stops at the first settled value, so the waitlisted answer must not be
  // published before the invite has been tried.
  EXPECT_EQ(settledAccess()->state, AccessState::active);
  EXPECT_NE(service.requestsTo("POST", "/v1/me/invite").at(0).body.find("JOIN-42"),
            std::string::npos);
  EXPECT_FALSE(prefs->contains("brivo.invite.pending"));
}

TEST_F(AuthSessionTest, ARefusedInviteMovesToTheRefusedSlot) {
  identity.access = R"({"state":"waitlisted","canRedeemInvite":true})";
  service.enqueue("POST", "/v1/me/invite",
                  FakeService::Response::json(400, R"({"error":{"code":"bad_code"}})"));
  prefs->setString("brivo.invite.pending", "OLD-1");
  // Started before start(), so that the log of the whole redemption is captured.
  LogCapture log;
  start();
  signIn();
  EXPECT_EQ(settledAccess()->state, AccessState::waitlisted);
  EXPECT_FALSE(prefs->contains("brivo.invite.pending"));
  EXPECT_EQ(prefs->getString("brivo.invite.refused"), "OLD-1");
  // The log says how it went, never the code.
  EXPECT_TRUE(log.contains("[auth] invite not redeemed: 400"));
  for (const QString& line : log.lines())
    EXPECT_FALSE(line.contains("OLD-1")) << line.toStdString();
}
