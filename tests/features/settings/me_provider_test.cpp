#include "features/settings/presentation/providers/me_provider.h"

#include "features/auth/screens/screen_fixture.h"

namespace {

class MeProviderTest : public ScreenFixture {
 protected:
  Subscription keep;

  // Signs in (the access check reads /v1/me too), scripts the replies, then loads the record.
  void start(const std::function<void()>& script = {}) {
    startScreens();
    signIn();
    ASSERT_TRUE(settledAccess());
    service.clearRequests();
    if (script) script();
    keep = container->keep(meProvider);
  }
  AsyncValue<AppUser> me() { return container->readState(meProvider); }
  // A reply that never comes: the client's deadline turns it into a NetworkException.
  void enqueueSilence() {
    auto silent = FakeService::Response::json(200, "{}");
    silent.hold = true;
    service.enqueue("GET", "/v1/me", silent);
  }
  void TearDown() override {
    keep.close();
    service.releaseHeld();
    ScreenFixture::TearDown();
  }
};

}  // namespace

TEST_F(MeProviderTest, ReadsTheSignedInAccount) {
  start();
  ASSERT_TRUE(runUntil([&] { return !me().isLoading(); }));
  ASSERT_TRUE(me().hasValue());
  EXPECT_EQ(me().value().name, "Ada Lovelace");
  EXPECT_EQ(me().value().email, "ada@example.com");
}

TEST_F(MeProviderTest, SigningOutAsksForNothing) {
  start();
  ASSERT_TRUE(runUntil([&] { return me().hasValue(); }));
  service.clearRequests();
  await(auth->signOut());
  ASSERT_TRUE(runUntil([&] { return !session().has_value(); }));
  drainRequests();
  EXPECT_EQ(service.count("GET", "/v1/me"), 0);
}

TEST_F(MeProviderTest, ANetworkFailureIsTriedOnceMoreAfterTwoSeconds) {
  using namespace std::chrono_literals;
  // Three silent replies: the client's own two retries, then its time-out.
  start([&] {
    for (int i = 0; i < 3; ++i) enqueueSilence();
  });
  // Each attempt's deadline passes only once the service has the request, so the virtual time
  // never runs ahead of the network.
  const Clock::Duration pauses[] = {ApiClient::kRetryBase, 2 * ApiClient::kRetryBase};
  for (int attempt = 1; attempt <= 3; ++attempt) {
    ASSERT_TRUE(runUntil([&] { return service.count("GET", "/v1/me") == attempt; }));
    clock->advance(ApiClient::kDeadline);
    settle();
    if (attempt < 3) clock->advance(pauses[attempt - 1]);
  }
  // The client gave up; this provider tries once more after its own pause, and no sooner.
  EXPECT_EQ(clock->pendingDelays(), std::vector<Clock::Duration>{MeNotifier::kRetryPause});
  clock->advance(MeNotifier::kRetryPause - 1ms);
  settle();
  EXPECT_EQ(service.count("GET", "/v1/me"), 3);
  clock->advance(1ms);
  ASSERT_TRUE(runUntil([&] { return service.count("GET", "/v1/me") == 4; }));
  ASSERT_TRUE(runUntil([&] { return !me().isLoading(); }));
  ASSERT_TRUE(me().hasValue());
  EXPECT_EQ(me().value().name, "Ada Lovelace");
}

TEST_F(MeProviderTest, AServiceRefusalIsTheErrorAtOnce) {
  using namespace std::chrono_literals;
  start([&] {
    service.enqueue("GET", "/v1/me",
                    FakeService::Response::json(500, R"({"error":{"code":"x","message":"No."}})"));
  });
  ASSERT_TRUE(runUntil([&] { return !me().isLoading(); }));
  EXPECT_TRUE(me().hasError());
  EXPECT_EQ(describeError(me().error()), "No.");
  clock->advance(10s);
  settle();
  EXPECT_EQ(service.count("GET", "/v1/me"), 1);
}

TEST_F(MeProviderTest, TheSupervisorsTargetsFetchTheRecordAgain) {
  start([&] {
    service.enqueue("GET", "/v1/me",
                    FakeService::Response::json(500, R"({"error":{"code":"x","message":"No."}})"));
  });
  ASSERT_TRUE(runUntil([&] { return me().hasError(); }));
  MeRecordProviderTargets targets;
  targets.invalidateIfFailed(*container);
  ASSERT_TRUE(runUntil([&] { return me().hasValue(); }));
  EXPECT_EQ(service.count("GET", "/v1/me"), 2);
  targets.invalidateIfFailed(*container);  // a held record is kept
  settle();
  EXPECT_EQ(service.count("GET", "/v1/me"), 2);
  targets.invalidate(*container);
  ASSERT_TRUE(runUntil([&] { return service.count("GET", "/v1/me") == 3; }));
}
