/*
 * Moves the faked application lifecycle and network and watches what the connection supervisor
 * does to the event stream. Three effects are followed side by side: the stream's status and
 * number of attempts, the window in which reconnecting is kept quiet, and the reloads asked of the
 * user's record. The stream runs against a fake service, so connecting needs the event loop to
 * turn, while the quiet window and pauses follow the fake clock.
 */
#include <gtest/gtest.h>

#include "events_app_fixture.h"

namespace {

class SupervisorTest : public EventsAppFixture {
 protected:
  ProviderContainer container{bindings()};
  // Both providers are kept in use for the whole test, so the stream and its supervisor react
  // without anything else reading them.
  Subscription keepStream = container.keep(eventsConnectionProvider);
  Subscription keepSupervisor = container.keep(connectionSupervisorProvider);
  std::vector<EventsStatus> statuses;
  Subscription watchStatus = container.listen(
      eventsStatusProvider, [this](const EventsStatus& s) { statuses.push_back(s); });

  bool quiet() { return container.readState(reconnectQuietProvider); }
  int attempts() { return service.count("GET", "/v1/events"); }
  // `times` counts connections since the start of the test, not new ones. The status is checked
  // too, because the service can have accepted a connection before the client has noticed.
  bool connected(int times) {
    return runUntil([&] {
      return stream->connections() >= times &&
             container.readState(eventsStatusProvider) == EventsStatus::connected;
    });
  }
  void signInAndConnect() {
    auth->signIn("u1");
    ASSERT_TRUE(connected(1));
  }
  int count(EventsStatus s) { return int(std::count(statuses.begin(), statuses.end(), s)); }
};

// Hidden and paused both mean background, but the stream is stopped once. Coming back opens a
// quiet window of 45 s: still quiet after 44 s, over one second later.
TEST_F(SupervisorTest, BackgroundStopsOnceAndReturnResumesOnce) {
  using namespace std::chrono_literals;
  signInAndConnect();
  lifecycle->move(AppLifecycleState::hidden);
  lifecycle->move(AppLifecycleState::paused);
  EXPECT_EQ(count(EventsStatus::stopped), 1);
  EXPECT_TRUE(container.read(connectionSupervisorProvider)->inBackground());

  lifecycle->move(AppLifecycleState::resumed);
  EXPECT_TRUE(quiet());
  EXPECT_EQ(me->calls, std::vector<std::string>{"invalidate"});
  ASSERT_TRUE(connected(2));
  EXPECT_EQ(count(EventsStatus::stopped), 1);
  EXPECT_FALSE(container.read(connectionSupervisorProvider)->inBackground());

  clock->advance(44s);
  EXPECT_TRUE(quiet());
  clock->advance(1s);
  EXPECT_FALSE(quiet());
}

TEST_F(SupervisorTest, ResumedWithoutBackgroundReconnectsAStreamThatIsNotConnected) {
  // More refusals than the test uses, so the stream cannot connect and each attempt ends in a
  // pause.
  for (int i = 0; i < 5; ++i)
    service.enqueue("GET", "/v1/events", FakeService::Response::empty(503));
  auth->signIn("u1");
  ASSERT_TRUE(waitForPause());
  ASSERT_EQ(attempts(), 1);
  // The clock stands still, so the second attempt can come just from this signal and not from the
  // pause running out.
  lifecycle->move(AppLifecycleState::resumed);
  ASSERT_TRUE(runUntil([&] { return attempts() == 2; }));
  ASSERT_TRUE(waitForPause());
  lifecycle->move(AppLifecycleState::resumed);
  ASSERT_TRUE(runUntil([&] { return attempts() == 3; }));
  EXPECT_FALSE(quiet());
  EXPECT_TRUE(me->calls.empty());
  EXPECT_EQ(count(EventsStatus::stopped), 0);
}

TEST_F(SupervisorTest, InactiveThenResumedWhileConnectedDoesNothing) {
  signInAndConnect();
  lifecycle->move(AppLifecycleState::inactive);
  lifecycle->move(AppLifecycleState::resumed);
  // Turning the event loop gives an unwanted reconnect the chance to show up before the count is
  // checked.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(attempts(), 1);
  EXPECT_FALSE(quiet());
  EXPECT_EQ(container.readState(eventsStatusProvider), EventsStatus::connected);
}

// The loss opens a quiet window at 0 s and the return opens a new one at 30 s. At 60 s the first
// would be over, but the second lasts until 75 s.
TEST_F(SupervisorTest, LosingTheNetworkOnlyQuietsAndRegainingItReconnects) {
  using namespace std::chrono_literals;
  signInAndConnect();
  connectivity->change({LinkKind::none});
  EXPECT_TRUE(quiet());
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(attempts(), 1);
  EXPECT_TRUE(me->calls.empty());

  clock->advance(30s);
  connectivity->change({LinkKind::ethernet});
  ASSERT_TRUE(connected(2));
  EXPECT_EQ(me->calls, std::vector<std::string>{"invalidateIfFailed"});
  clock->advance(30s);
  EXPECT_TRUE(quiet());  // the second change began a new window
  clock->advance(15s);
  EXPECT_FALSE(quiet());
}

// Listing ethernet twice still describes the link already in use, so no window opens and no new
// attempt is made.
TEST_F(SupervisorTest, ARepeatedReportIsNoChange) {
  signInAndConnect();
  connectivity->change({LinkKind::ethernet, LinkKind::ethernet});
  EXPECT_FALSE(quiet());
  EXPECT_EQ(attempts(), 1);
}

// The quiet window opens even in the background, but the stream stays stopped.
TEST_F(SupervisorTest, NetworkChangeInTheBackgroundDoesNotReconnect) {
  signInAndConnect();
  lifecycle->move(AppLifecycleState::hidden);
  connectivity->change({LinkKind::wifi});
  EXPECT_TRUE(quiet());
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(attempts(), 1);
  EXPECT_EQ(container.readState(eventsStatusProvider), EventsStatus::stopped);
}

// Nobody is signed in, so there is no stream to stop or reconnect, and no request reaches the
// service.
TEST_F(SupervisorTest, WithoutAStreamOnlyTheQuietWindowAndRecordReact) {
  lifecycle->move(AppLifecycleState::hidden);
  lifecycle->move(AppLifecycleState::resumed);
  EXPECT_TRUE(quiet());
  EXPECT_EQ(me->calls, std::vector<std::string>{"invalidate"});
  connectivity->change({LinkKind::wifi});
  EXPECT_EQ(me->calls, (std::vector<std::string>{"invalidate", "invalidateIfFailed"}));
  EXPECT_EQ(attempts(), 0);
}

}  // namespace
