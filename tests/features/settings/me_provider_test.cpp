#include "features/settings/presentation/providers/me_provider.h"

#include "features/auth/screens/screen_fixture.h"

using namespace std::chrono_literals;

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

TEST_F(MeProviderTest, ANetworkFailureIsTriedOnceMoreAfterTwoSeconds) {
  // Three silent replies: the client's own two retries, then its time-out.
  start([&] {
    for (int i = 0; i < 3; ++i) enqueueSilence();
  });
  const QDateTime began = clock->now();
  ASSERT_TRUE(advanceUntil([&] { return service.count("GET", "/v1/me") == 4; }, 500));
  // Three deadlines and the client's two pauses, then this provider's own pause.
  const auto client = 3 * ApiClient::kDeadline + 3 * ApiClient::kRetryBase;
  const qint64 waited = began.msecsTo(clock->now());
  EXPECT_GE(waited, (client + MeNotifier::kRetryPause).count());
  EXPECT_LT(waited, (client + MeNotifier::kRetryPause + 1s).count());
  ASSERT_TRUE(runUntil([&] { return !me().isLoading(); }));
  ASSERT_TRUE(me().hasValue());
  EXPECT_EQ(me().value().name, "Ada Lovelace");
}

TEST_F(MeProviderTest, AServiceRefusalIsTheErrorAtOnce) {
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
