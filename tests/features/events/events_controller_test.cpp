/*
 * Drives the provider of the live event stream through a container, with sign-in, the service and
 * the clock all faked. Each test changes the signed-in user or the held-back flag, then turns the
 * Qt event loop until the stream has caught up. The outcome is read from three sides: what the
 * provider built, the status the container reports, and the requests the fake service received.
 * The last test binds the real account access in place of the settable flag.
 */
#include <gtest/gtest.h>

#include "events_app_fixture.h"
#include "features/auth/presentation/providers/auth_providers.h"

namespace {

class EventsControllerTest : public EventsAppFixture {
 protected:
  ProviderContainer container{bindings()};
  std::vector<bool> built;  // whether each build of the stream's provider gave a stream
  // Declared after `built` because Fire::now calls the listener during construction, which already
  // appends the first entry: false while signed out.
  Subscription keep = container.listen(
      eventsConnectionProvider,
      [this](const std::shared_ptr<EventsConnection>& c) { built.push_back(c != nullptr); },
      Fire::now);

  // `times` is a running total over the whole test, so a replacement stream is awaited with
  // connected(2). The status is checked too, since a counted request alone doesn't show that the
  // client has taken the answer.
  bool connected(int times) {
    return runUntil([&] {
      return stream->connections() >= times && status(container) == EventsStatus::connected;
    });
  }
};

TEST_F(EventsControllerTest, NoStreamWhileSignedOut) {
  EXPECT_EQ(built, std::vector{false});
  // Gives a wrongly scheduled start its chance to run, so the zero count below means something.
  QCoreApplication::processEvents();
  EXPECT_EQ(status(container), EventsStatus::stopped);
  EXPECT_EQ(service.count("GET", "/v1/events"), 0);
}

TEST_F(EventsControllerTest, SigningInStartsTheStreamOnTheNextTurn) {
  auth->signIn("u1");
  EXPECT_EQ(built, (std::vector{false, true}));
  ASSERT_TRUE(live(container));
  EXPECT_FALSE(live(container)->isRunning());  // not yet: the build's step comes first
  ASSERT_TRUE(connected(1));
  EXPECT_EQ(stream->sinces(), (std::vector<std::optional<std::string>>{std::nullopt}));
}

TEST_F(EventsControllerTest, EventsReachTheFeaturesAndNotices) {
  std::vector<AppNotice> notices;
  auto sub = container.listen(noticeProvider, [&](const std::optional<AppNotice>& n) {
    if (n) notices.push_back(*n);
  });
  auth->signIn("u1");
  ASSERT_TRUE(connected(1));
  // The notice goes last: once it has arrived, the delta before it must already be in the log. The
  // log then holding one entry also shows that the first "ready" caused no resync.
  stream->push(sse(readyJson(3)) + sse(eventJson(4)) +
               sse(R"({"seq":5,"type":"notify","data":{"title":"Hi","body":"There"}})"));
  ASSERT_TRUE(runUntil([&] { return notices.size() == 1; }));
  EXPECT_EQ(notices[0], (AppNotice{"Hi", "There"}));
  EXPECT_EQ(features->log, std::vector<std::string>{"message.delta:c1"});

  // A reconnect resumes, so the next "ready" reloads what may have missed events.
  stream->drop();
  ASSERT_TRUE(waitForPause());
  // The retry pause runs on the fake clock, so no second connection comes until the test advances
  // it.
  clock->advanceToNext();
  ASSERT_TRUE(connected(2));
  EXPECT_EQ(stream->sinces().back(), "5");
  stream->push(sse(readyJson(5)));
  ASSERT_TRUE(runUntil([&] { return features->log.size() == 2; }));
  EXPECT_EQ(features->log.back(), "resync:resumed");
}

TEST_F(EventsControllerTest, SigningOutStopsAndSigningInStartsAFreshStream) {
  auth->signIn("u1");
  ASSERT_TRUE(connected(1));
  stream->push(sse(eventJson(8)));
  // Sequence number 8 must be known before signing out, or the missing `since` at the end would
  // prove nothing.
  ASSERT_TRUE(runUntil([&] { return live(container)->lastSeq() == 8; }));

  auth->signOutNow();
  EXPECT_EQ(status(container), EventsStatus::stopped);
  EXPECT_EQ(live(container), nullptr);
  EXPECT_EQ(built.back(), false);

  auth->signIn("u1");
  ASSERT_TRUE(connected(2));
  EXPECT_EQ(stream->sinces().back(), std::nullopt);  // a new stream knows no sequence number
}

TEST_F(EventsControllerTest, SwitchingUserReplacesTheStream) {
  auth->signIn("u1");
  ASSERT_TRUE(connected(1));
  auto* first = live(container);
  auth->signIn("u2");
  EXPECT_NE(live(container), first);
  ASSERT_TRUE(connected(2));
}

TEST_F(EventsControllerTest, NoStreamWhileHeldBack) {
  auth->signIn("u1");
  ASSERT_TRUE(connected(1));
  heldBack->set(true);
  EXPECT_EQ(live(container), nullptr);
  EXPECT_EQ(status(container), EventsStatus::stopped);
  heldBack->set(false);
  ASSERT_TRUE(connected(2));
}

TEST_F(EventsControllerTest, DisposedBeforeItsTurnNeverStarts) {
  auth->signIn("u1");
  auth->signOutNow();
  // Sign-in and sign-out both happened before the loop turned, so a start still queued from the
  // first would run here.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(service.count("GET", "/v1/events"), 0);
  EXPECT_EQ(status(container), EventsStatus::stopped);
}

// The real access: only a known access that is not active holds the stream back.
class EventsAccessTest : public EventsAppFixture {
 protected:
  ProviderContainer container{bindings(true)};
};

TEST_F(EventsAccessTest, HeldBackFollowsTheAccountAccess) {
  service.on("GET", "/v1/me", [](const auto&) {
    return FakeService::Response::json(200, R"({"id":"u1","access":{"state":"active"}})");
  });
  std::vector<bool> heldBackValues;
  auto sub =
      container.listen(accountHeldBackProvider, [&](bool v) { heldBackValues.push_back(v); });
  auto keep = container.keep(eventsConnectionProvider);
  auth->signIn("u1");
  ASSERT_TRUE(runUntil([&] { return container.existing(eventsConnectionProvider) != nullptr; }));
  container.read(accountAccessProvider)->heldBack(SessionRejection::waitlisted);
  ASSERT_TRUE(runUntil([&] { return container.readState(accountHeldBackProvider); }));
  EXPECT_EQ(container.existing(eventsConnectionProvider), nullptr);
  // The listener is added without Fire::now, so the initial value isn't recorded and a single true
  // means exactly one publication.
  EXPECT_EQ(heldBackValues, std::vector{true});  // reloads of the access did not publish
}

}  // namespace
