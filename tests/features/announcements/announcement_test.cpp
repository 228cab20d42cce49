/*
 * Checks how an announcement is read from JSON, and how the provider loads it, reports a tap and
 * refreshes when the app resumes. The provider tests run against a fake service: a test queues
 * special replies or changes the announcement there, signs in or resumes to cause a read, and then
 * waits for the state or the log to change. A tap shows at once and is sent afterwards, so several
 * tests look at the state both before and after the reply.
 */
#include "features/announcements/domain/announcement.h"

#include <gtest/gtest.h>

#include "core/utils/json.h"
#include "core/utils/log.h"
#include "fake_invite_routes.h"
#include "features/announcements/presentation/providers/announcement_provider.h"
#include "features/auth/screens/screen_fixture.h"

namespace {

struct AnswerCase {
  const char* answer;
  std::optional<Announcement> expected;
};

// An id, a message and an icon address are all needed, and an empty id counts as missing; an
// answer that lacks one gives no announcement instead of an error.
TEST(Announcement, ReadsTheAnswersAnnouncementOrNone) {
  const AnswerCase cases[] = {
      {R"({"announcement":null})", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"announcement":{"id":"a1","label":"New","message":"Hi","iconUrl":"https://i/x.png"}})",
       Announcement{"a1", "New", "Hi", "https://i/x.png", false}},
      // Without a label it is shown with an empty one; only the JSON true counts as tapped.
      {R"({"announcement":{"id":"a1","message":"Hi","iconUrl":"https://i/x.png","tapped":"true"}})",
       Announcement{"a1", "", "Hi", "https://i/x.png", false}},
      {R"({"announcement":{"id":"a1","message":"Hi","iconUrl":"https://i/x.png","tapped":true}})",
       Announcement{"a1", "", "Hi", "https://i/x.png", true}},
      {R"({"announcement":{"id":"a1","label":"New","message":"Hi"}})", std::nullopt},
      {R"({"announcement":{"id":"a1","label":"New","iconUrl":"https://i/x.png"}})", std::nullopt},
      {R"({"announcement":{"id":"","message":"Hi","iconUrl":"https://i/x.png"}})", std::nullopt},
  };
  for (const AnswerCase& c : cases)
    EXPECT_EQ(Announcement::fromJson(Json::parse(c.answer)), c.expected) << c.answer;
}

// This has to be the id that the fake routes announce from the start; the tests compare the first
// announcement shown with it.
constexpr auto kWelcomeId = "welcome-1";
constexpr auto kOther =
    R"({"id":"spring-2","label":"","message":"Plan your spring trip.","iconUrl":"https://i/s.png"})";

class AnnouncementTest : public ScreenFixture {
 protected:
  // The routes are installed while the fixture is being built, so they are in place before a test
  // starts the screens and sends its first request.
  std::shared_ptr<FakeInvites> state = installInviteRoutes(service);
  Subscription keep;

  // Returns once the first read has ended, whether it brought an announcement, none or a failure.
  // A reply meant for that read must be queued before this call.
  void startSignedIn() {
    startScreens();
    signIn();
    ASSERT_TRUE(settledAccess());
    keep = container->keep(announcementProvider);
    ASSERT_TRUE(runUntil([&] { return !value().isLoading(); }));
  }
  void TearDown() override {
    // The subscription is released before the base fixture is torn down, as it was taken from that
    // fixture's container.
    keep.close();
    ScreenFixture::TearDown();
  }
  AsyncValue<std::optional<Announcement>> value() {
    return container->readState(announcementProvider);
  }
  // The outer value() is the provider's state and the inner one its content, which is empty when
  // there is nothing to announce.
  std::optional<Announcement> shown() { return value().value(); }
  AnnouncementNotifier& notifier() { return *container->read(announcementProvider); }
  // The id goes in as it is, so this suits ids without characters that a path would have to
  // encode.
  static std::string tapPath(const std::string& id) { return "/v1/announcement/" + id + "/tapped"; }
  // Passes through hidden first so that resumed is a real change of state.
  void resume() {
    lifecycle->move(AppLifecycleState::hidden);
    lifecycle->move(AppLifecycleState::resumed);
  }
  // Lets the refresh a resume started come back: until applied holds when the read changes what
  // is shown (a busy machine can take long to deliver it), else for a moment.
  void resumeAndSettle(const std::function<bool()>& applied = {}) {
    // Counted before the resume, so that the wait below ends on the new read and not on an earlier
    // one.
    const int before = service.count("GET", "/v1/announcement");
    resume();
    ASSERT_TRUE(runUntil([&] { return service.count("GET", "/v1/announcement") > before; }));
    if (applied)
      ASSERT_TRUE(runUntil(applied));
    else
      runUntil([] { return false; }, 60);
  }
  std::function<bool()> showing(const QString& id) {
    return [this, id] { return shown() && shown()->id == id; };
  }
};

TEST_F(AnnouncementTest, SignedOutThereIsNone) {
  startScreens();
  keep = container->keep(announcementProvider);
  EXPECT_EQ(value().value(), std::nullopt);
  // The provider must not even ask the service while nobody is signed in.
  EXPECT_EQ(service.count("GET", "/v1/announcement"), 0);
}

TEST_F(AnnouncementTest, AFailedFirstReadGivesNoneAndIsLogged) {
  service.enqueue("GET", "/v1/announcement",
                  FakeService::Response::json(500, R"({"error":{"message":"Down."}})"));
  LogCapture log;
  startSignedIn();
  EXPECT_EQ(shown(), std::nullopt);
  EXPECT_TRUE(log.contains("announcement: ApiException: Down."));
}

TEST_F(AnnouncementTest, TappingTwiceSendsOneRequest) {
  startSignedIn();
  ASSERT_TRUE(shown());
  notifier().tapped();
  EXPECT_TRUE(shown()->tapped);  // at once
  notifier().tapped();
  ASSERT_TRUE(runUntil([&] { return state->wasTapped(kWelcomeId); }));
  // The condition never holds, so this spends the whole wait and gives a second request time to
  // arrive before they are counted.
  runUntil([] { return false; }, 60);
  EXPECT_EQ(service.count("POST", tapPath(kWelcomeId)), 1);
  EXPECT_EQ(service.requestsTo("POST", tapPath(kWelcomeId))[0].body, "{}");
  EXPECT_TRUE(shown()->tapped);
}

TEST_F(AnnouncementTest, TheTapPathCarriesTheIdAsOneEncodedSegment) {
  state->announce(service, R"({"id":"a b?c/d","message":"Hi","iconUrl":"https://i/x.png"})");
  startSignedIn();
  notifier().tapped();
  // Unencoded, the slash would split the id into two segments and the question mark would start a
  // query. The fake records the id whole only if both were encoded.
  ASSERT_TRUE(runUntil([&] { return state->wasTapped("a b?c/d"); }));
}

TEST_F(AnnouncementTest, AFailedTapIsUndoneOnlyWhileTheSameAnnouncementIsShown) {
  startSignedIn();
  LogCapture log;

  // Replaced while the report was on its way: the new one stays as it is.
  service.enqueue("POST", tapPath(kWelcomeId),
                  {.status = 500, .body = R"({"error":{"message":"Nope."}})", .hold = true});
  notifier().tapped();
  EXPECT_TRUE(shown()->tapped);
  state->announce(service, kOther);
  resumeAndSettle(showing("spring-2"));
  service.releaseHeld();
  // The log line shows that the refusal has been handled. Checked any earlier, the new
  // announcement would look untouched for lack of a reply.
  ASSERT_TRUE(runUntil([&] { return log.contains("announcement tap: ApiException: Nope."); }));
  EXPECT_EQ(shown()->id, "spring-2");
  EXPECT_FALSE(shown()->tapped);

  // Still shown when the refusal comes back: untapped again.
  service.enqueue("POST", tapPath("spring-2"),
                  FakeService::Response::json(500, R"({"error":{"message":"Nope again."}})"));
  notifier().tapped();
  EXPECT_TRUE(shown()->tapped);
  // The tap was visible right after the call, so this waits for the refusal to take it back.
  ASSERT_TRUE(runUntil([&] { return !shown()->tapped; }));
  EXPECT_EQ(shown()->id, "spring-2");
  EXPECT_TRUE(log.contains("announcement tap: ApiException: Nope again."));
}

TEST_F(AnnouncementTest, AResumeKeepsALocalTapAndTakesANewAnnouncement) {
  startSignedIn();
  // The service accepts the tap but does not report it yet.
  service.enqueue("POST", tapPath(kWelcomeId), FakeService::Response::json(200, "{}"));
  notifier().tapped();
  // The queued reply stands in for the route's own, so the fake does not record the tap and the
  // next read still brings the announcement untapped.
  ASSERT_TRUE(runUntil([&] { return service.count("POST", tapPath(kWelcomeId)) == 1; }));
  resumeAndSettle();
  EXPECT_EQ(shown()->id, kWelcomeId);
  EXPECT_TRUE(shown()->tapped);

  state->announce(service, kOther);
  resumeAndSettle(showing("spring-2"));
  // The remembered tap belongs to welcome-1 and must not carry over to an announcement with
  // another id.
  EXPECT_FALSE(shown()->tapped);

  {
    // The lock is held just for this change and is released before the resume sends its read.
    std::lock_guard lock(state->mutex);
    state->announcement.reset();
  }
  resumeAndSettle([&] { return !shown(); });
}

TEST_F(AnnouncementTest, AFailedReadKeepsWhatIsShown) {
  startSignedIn();
  const auto before = shown();
  ASSERT_TRUE(before);
  service.enqueue("GET", "/v1/announcement",
                  FakeService::Response::json(500, R"({"error":{"message":"Busy."}})"));
  LogCapture log;
  resumeAndSettle();
  // A failed read changes nothing that is shown, so its line in the log is the one sign that it
  // came back.
  ASSERT_TRUE(runUntil([&] { return log.contains("announcement: ApiException: Busy."); }));
  EXPECT_EQ(shown(), before);
}

}  // namespace
