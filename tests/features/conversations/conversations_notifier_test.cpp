/*
 * Checks the conversation list as the screens see it, through its provider: loading, refreshing,
 * local changes, live events, and renaming or deleting. Replies are queued on the fake service
 * before the list is first kept, because its creation starts the first load. A test then waits for
 * that load, acts through the notifier or an event, and reads the provider's state back. Most
 * checks compare ids in order, since the list is sorted with the latest update first.
 */
#include "features/auth/screens/screen_fixture.h"
#include "features/conversations/presentation/providers/conversation_live_events.h"
#include "features/conversations/presentation/providers/conversations_providers.h"
#include "features/events/live_event_feed.h"

namespace {

class ConversationsNotifierTest : public ScreenFixture {
 protected:
  // Keeps the list alive between steps. TearDown closes it before the base fixture takes down the
  // rest.
  Subscription keep;

  void start() {
    startScreens();
    signIn();
    keep = container->keep(conversationsProvider);
  }
  AsyncValue<ConversationList> list() { return container->readState(conversationsProvider); }
  ConversationsNotifier& notifier() { return *container->read(conversationsProvider); }
  // Empty both for an empty list and when no list is held, so the tests wait for loading to end
  // before relying on it.
  QStringList ids() {
    QStringList out;
    const auto value = list();
    if (const auto* held = value.valueOrNull())
      for (const Conversation& c : *held) out << c.id;
    return out;
  }
  void serve(int status, const std::string& body) {
    service.enqueue("GET", "/v1/conversations", FakeService::Response::json(status, body));
  }
  void TearDown() override {
    keep.close();
    ScreenFixture::TearDown();
  }
};

// The bare string between the two records must be skipped. The second record has an empty title,
// an unknown status and no last message, which exercises the defaults, and it is a day older than
// the first.
constexpr auto kTwo =
    R"({"items":[{"id":"a","title":"Alpha","status":"waiting","lastMessage":"hi",)"
    R"("updatedAt":"2026-03-05T09:00:00Z"},"not a record",)"
    R"({"id":"b","title":"","status":"odd","updatedAt":"2026-03-04T09:00:00Z"}]})";
constexpr auto kRefusal = R"({"error":{"code":"boom","message":"Down."}})";

}  // namespace

TEST_F(ConversationsNotifierTest, LoadsTheListAndReadsEachRecord) {
  serve(200, kTwo);
  start();
  ASSERT_TRUE(runUntil([&] { return !list().isLoading(); }));
  EXPECT_EQ(ids(), (QStringList{"a", "b"}));  // anything that is not an object is left out
  const ConversationList loaded = list().value();
  const Conversation& a = loaded[0];
  EXPECT_EQ(a.status, ConversationStatus::waiting);
  EXPECT_EQ(a.lastMessage, "hi");
  const Conversation& b = loaded[1];
  EXPECT_EQ(b.status, ConversationStatus::idle);  // an unknown status reads as idle
  EXPECT_EQ(b.lastMessage, std::nullopt);
  EXPECT_EQ(b.displayTitle(), "New chat");
}

TEST_F(ConversationsNotifierTest, AFailedFirstLoadIsAnErrorUntilARefreshSucceeds) {
  serve(500, kRefusal);
  start();
  ASSERT_TRUE(runUntil([&] { return list().hasError(); }));
  serve(200, kTwo);
  await(notifier().refresh());
  EXPECT_FALSE(list().hasError());
  EXPECT_EQ(ids(), (QStringList{"a", "b"}));
}

TEST_F(ConversationsNotifierTest, AFailedReloadKeepsTheListWithoutAnError) {
  serve(200, kTwo);
  start();
  ASSERT_TRUE(runUntil([&] { return !list().isLoading(); }));
  serve(500, kRefusal);
  std::vector<bool> loadingSeen;
  // Watches every state the refresh passes through, not just the last. A loading state in between
  // would take the list off the screen for a moment, so none may be seen.
  auto watch = container->listen(conversationsProvider, [&](const AsyncValue<ConversationList>& v) {
    loadingSeen.push_back(v.isLoading());
  });
  await(notifier().refresh());
  EXPECT_EQ(ids(), (QStringList{"a", "b"}));
  EXPECT_FALSE(list().hasError());
  EXPECT_EQ(std::count(loadingSeen.begin(), loadingSeen.end(), true), 0);
}

TEST_F(ConversationsNotifierTest, UpsertAndRemoveChangeOnlyAHeldList) {
  auto held = FakeService::Response::json(200, kTwo);
  // The reply is held back until releaseHeld, which guarantees that the upsert and the remove
  // below happen during the load.
  held.hold = true;
  service.enqueue("GET", "/v1/conversations", held);
  start();
  Conversation c;
  c.id = "c";
  c.title = "Gamma";
  c.status = ConversationStatus::working;
  c.updatedAt = QDateTime(QDate(2026, 3, 6), QTime(8, 0), QTimeZone::utc());
  notifier().upsert(c);  // still loading: dropped, the load's answer is what shows
  notifier().remove("a");
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return !list().isLoading(); }));
  EXPECT_EQ(ids(), (QStringList{"a", "b"}));

  notifier().upsert(c);  // the newest goes first
  EXPECT_EQ(ids(), (QStringList{"c", "a", "b"}));
  // An hour before b's time, so the replaced record must move from the top to the end and must not
  // appear twice.
  c.updatedAt = QDateTime(QDate(2026, 3, 4), QTime(8, 0), QTimeZone::utc());
  c.title = "Gamma again";
  notifier().upsert(c);  // replaced, and placed by its time
  EXPECT_EQ(ids(), (QStringList{"a", "b", "c"}));
  EXPECT_EQ(list().value()[2].title, "Gamma again");
  notifier().remove("a");
  EXPECT_EQ(ids(), (QStringList{"b", "c"}));
}

TEST_F(ConversationsNotifierTest, LiveEventsReachTheListOnlyWhileItExists) {
  serve(200, kTwo);
  startScreens();
  signIn();
  LiveEventFeed events(*container, &registerConversationEvents);
  const auto updated = [&events](const char* record) {
    events.deliver("conversation.updated", Json::parse(record), std::nullopt);
  };
  // This record is newer than both that the service returns, so it would come first had it been
  // remembered. The later ids have no "y", which shows that the event was dropped and not saved
  // up.
  updated(R"({"id":"y","title":"Why","status":"idle","updatedAt":"2026-03-06T00:00:00Z"})");
  EXPECT_FALSE(container->exists(conversationsProvider));  // nothing is created for an event
  keep = container->keep(conversationsProvider);
  ASSERT_TRUE(runUntil([&] { return !list().isLoading(); }));
  updated(R"({"id":"z","title":"Zed","status":"idle","updatedAt":"2026-03-07T00:00:00Z"})");
  EXPECT_EQ(ids(), (QStringList{"z", "a", "b"}));
  // The record is empty here; the id to remove comes from the separate last argument.
  events.deliver("conversation.deleted", Json::object(), "z");
  EXPECT_EQ(ids(), (QStringList{"a", "b"}));
}

TEST_F(ConversationsNotifierTest, RenameAndDeleteChangeTheListOnlyOnceTheServiceAgreed) {
  serve(200, kTwo);
  start();
  ASSERT_TRUE(runUntil([&] { return !list().isLoading(); }));
  // The refusal has to reach the caller as an exception, and the list must keep "a", so nothing is
  // removed ahead of the answer.
  service.enqueue("DELETE", "/v1/conversations/a", FakeService::Response::json(403, kRefusal));
  EXPECT_THROW(await(notifier().deleteConversation("a")), ApiException);
  EXPECT_EQ(ids(), (QStringList{"a", "b"}));

  // The reply's time is a day later than a's, so b moves to the top: the list takes over the
  // record the service returned, its new time included.
  service.enqueue("PATCH", "/v1/conversations/b",
                  FakeService::Response::json(
                      200, R"({"id":"b","title":"Renamed","updatedAt":"2026-03-06T09:00:00Z"})"));
  await(notifier().rename("b", "Renamed"));
  EXPECT_EQ(ids(), (QStringList{"b", "a"}));
  EXPECT_EQ(list().value()[0].title, "Renamed");
  // A 204 has no body, and the delete must count that as success without trying to read a record.
  service.enqueue("DELETE", "/v1/conversations/b", FakeService::Response::empty(204));
  await(notifier().deleteConversation("b"));
  EXPECT_EQ(ids(), (QStringList{"a"}));
}
