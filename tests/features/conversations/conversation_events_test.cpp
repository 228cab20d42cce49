/*
 * Runs events from the fake service through the live stream and checks what they do to the
 * conversation list and the open thread. SetUp stores two conversations, loads the list and only
 * then connects the stream, so an event in a test meets a loaded list. Events arrive over HTTP,
 * from the service's own assistant or by way of a reconnect, and runUntil() waits for each effect
 * because none of them is immediate.
 */
#include "conversations_fixture.h"
#include "features/events/presentation/events_controller.h"

namespace {

// The live stream as the application runs it, from the fake service's feed through the
// dispatcher into the conversation list and the open thread.
class ConversationEventsTest : public ThreadFixture {
 protected:
  void SetUp() override {
    store.addConversation(
        {{"id", "c1"}, {"title", "Dinner"}, {"updatedAt", "2020-03-01T09:00:00Z"}});
    store.addConversation(
        {{"id", "c2"}, {"title", "Lisbon"}, {"updatedAt", "2020-03-02T09:00:00Z"}});
    start({bind(accountHeldBackProvider, std::make_shared<AccountHeldBackNotifier>())});
    // The kept handles hold the providers alive for the whole test; the list and the connection
    // would otherwise have no listener.
    kept.push_back(container->keep(conversationsProvider));
    ASSERT_TRUE(runUntil([&] { return container->readState(conversationsProvider).hasValue(); }));
    kept.push_back(container->keep(eventsConnectionProvider));
    ASSERT_TRUE(runUntil(
        [&] { return container->readState(eventsStatusProvider) == EventsStatus::connected; }));
  }

  QStringList ids() {
    QStringList out;
    const AsyncValue<ConversationList> list = container->readState(conversationsProvider);
    for (const Conversation& c : list.value()) out << c.id;
    return out;
  }

  // Through the control route, as a developer would with curl.
  void pushOverHttp(const Json& event) {
    await(api->postJson(QStringLiteral("/_fake/event"), event));
  }
};

TEST_F(ConversationEventsTest, AnUpdateMovesTheConversationToTheTopAndReachesItsThread) {
  // The list is ordered by updatedAt, newest first: c2 is from 2 March and c1 from 1 March. The
  // update below dates c1 to 5 March, which lifts it over c2.
  EXPECT_EQ(ids(), (QStringList{"c2", "c1"}));
  open("c1");
  settle("c1");
  pushOverHttp({{"type", "conversation.updated"},
                {"data",
                 {{"id", "c1"},
                  {"title", "Dinner"},
                  {"status", "working"},
                  {"updatedAt", "2020-03-05T09:00:00Z"}}}});
  ASSERT_TRUE(runUntil([&] { return ids().front() == "c1"; }));
  EXPECT_EQ(container->readState(conversationsProvider).value().front().status,
            ConversationStatus::working);
  EXPECT_TRUE(thread("c1").isWorking());

  pushOverHttp({{"type", "message.delta"},
                {"conversationId", "c1"},
                {"data", {{"id", "a1"}, {"delta", "On it"}}}});
  ASSERT_TRUE(runUntil([&] { return texts("c1").contains("On it"); }));
}

TEST_F(ConversationEventsTest, TheAssistantAnswersAPostedMessageOverTheStream) {
  using namespace std::chrono_literals;
  store.assistant = true;
  // A short gap between the pieces keeps the streamed answer quick enough to wait for.
  store.pieceInterval = 1ms;
  ThreadNotifier& t = open("c1");
  settle("c1");
  await(t.send("Find a table"));
  // All three conditions are needed. Two messages alone could mean that the answer is still being
  // written, and the text check would then see only part of it.
  ASSERT_TRUE(runUntil([&] {
    const ThreadState s = thread("c1");
    return s.messages.size() == 2 && !s.isWorking() && !s.streamingId;
  }));
  EXPECT_EQ(texts("c1").back(),
            "Here is what I found for \"Find a table\": three good options, all open late.");
  EXPECT_EQ(ids().front(), "c1");
}

TEST_F(ConversationEventsTest, AReconnectedStreamReloadsTheList) {
  using namespace std::chrono_literals;
  // Counted before the drop, so the loop below can tell a new load from the earlier ones.
  const int loads = service.count("GET", "/v1/conversations");
  store.addConversation({{"id", "c3"}, {"title", "New"}, {"updatedAt", "2020-03-04T09:00:00Z"}});
  feed.stream()->drop();
  // The stream comes back after its short pause and says it resumed: the list reloads.
  for (int i = 0; i < 100 && service.count("GET", "/v1/conversations") == loads; ++i) {
    clock->advance(500ms);
    runUntil([] { return false; }, 20);
  }
  ASSERT_TRUE(runUntil([&] { return ids().size() == 3; }));
  EXPECT_EQ(ids().front(), "c3");
}

}  // namespace
