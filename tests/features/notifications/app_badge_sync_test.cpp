/*
 * Runs the provider that carries the count of waiting conversations to the app badge, against a
 * fake service and a badge that records what it is given. The fixture answers the conversation
 * list, a test starts the screens with the recording badge bound in, and keepSync then holds the
 * provider alive. From there the loaded list, a single upsert, a resume or a sign-out can each
 * lead to a new count. The tests compare the whole recorded list, so a repeated or missing call
 * fails them as much as a wrong number.
 */
#include "features/notifications/presentation/app_badge_sync.h"

#include "core/platform/app_badge.h"
#include "features/auth/screens/screen_fixture.h"
#include "features/conversations/presentation/providers/conversations_providers.h"

namespace {

// Every count handed to the badge, in order.
class RecordingBadge final : public AppBadge {
 public:
  QCoro::Task<> set(int count) override {
    counts << count;
    co_return;
  }
  QList<int> counts;
};

Json conversation(const std::string& id, const std::string& status) {
  return {{"id", id},
          {"title", id},
          {"status", status},
          {"lastMessage", nullptr},
          {"updatedAt", "2026-03-05T09:00:00Z"}};
}

class AppBadgeSyncTest : public ScreenFixture {
 protected:
  std::shared_ptr<RecordingBadge> badge = std::make_shared<RecordingBadge>();
  Subscription sync;

  // Two of the three conversations are waiting, so a loaded list gives a count of 2.
  const std::string two = Json{{"items",
                                {conversation("a", "waiting"), conversation("b", "idle"),
                                 conversation("c", "waiting")}}}
                              .dump();

  void SetUp() override {
    service.on("GET", "/v1/conversations", [body = two](const FakeService::Request&) {
      return FakeService::Response::json(200, body);
    });
  }
  void TearDown() override {
    // The subscription was taken from the container, so it is closed before the base fixture takes
    // its own parts down.
    sync.close();
    ScreenFixture::TearDown();
  }
  void start() { startScreens({bind(appBadgeProvider, badge)}); }
  void keepSync() { sync = container->keep(appBadgeSyncProvider); }
  int waiting() { return container->readState(waitingCountProvider); }
  void upsert(const std::string& id, const std::string& status) {
    container->read(conversationsProvider)
        ->upsert(Conversation::fromJson(conversation(id, status)));
  }
};

TEST_F(AppBadgeSyncTest, FollowsTheWaitingCountOnceEachAndAgainAfterAResume) {
  // The held answer keeps the list loading until releaseHeld, which leaves time to see the unknown
  // count and a badge that has not been called.
  service.enqueue("GET", "/v1/conversations", {.status = 200, .body = two, .hold = true});
  start();
  signIn();
  ASSERT_TRUE(settledAccess());
  keepSync();
  EXPECT_EQ(waiting(), WaitingCountNotifier::kUnknown);
  EXPECT_TRUE(badge->counts.isEmpty());  // the list has no value yet

  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return waiting() == 2; }));
  EXPECT_EQ(badge->counts, (QList<int>{2}));

  // An idle conversation leaves the count at 2 and records nothing; the waiting one after it makes
  // 3.
  upsert("d", "idle");  // 2 again
  upsert("e", "waiting");
  EXPECT_EQ(badge->counts, (QList<int>{2, 3}));

  lifecycle->move(AppLifecycleState::hidden);
  // The count is still 3, yet resuming hands it to the badge again.
  lifecycle->move(AppLifecycleState::resumed);
  EXPECT_EQ(badge->counts, (QList<int>{2, 3, 3}));

  await(auth->signOut());
  ASSERT_TRUE(runUntil([&] { return badge->counts.size() == 4; }));
  EXPECT_EQ(badge->counts.last(), 0);
  EXPECT_EQ(waiting(), 0);
}

TEST_F(AppBadgeSyncTest, AHeldBackAccountCountsNothing) {
  identity.access = R"({"state":"waitlisted","canRedeemInvite":true})";
  start();
  signIn();
  ASSERT_TRUE(settledAccess());
  keepSync();
  EXPECT_EQ(waiting(), 0);
  EXPECT_EQ(badge->counts, (QList<int>{0}));
  // The zero comes without the list provider ever being created for this account.
  EXPECT_FALSE(container->exists(conversationsProvider));
}

TEST_F(AppBadgeSyncTest, SignedOutTheBadgeIsEmpty) {
  start();
  keepSync();
  EXPECT_EQ(badge->counts, (QList<int>{0}));
}

}  // namespace
