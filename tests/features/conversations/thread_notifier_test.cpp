/*
 * Drives a thread's notifier against a scripted HTTP service and hand-delivered live events, and
 * reads the resulting state back from the provider container. Most tests add data to the store,
 * open the thread, settle it so that its first load is over, and then send, page or deliver.
 * Replies put in the service's queue answer before the store does, which is how failures and held
 * requests are arranged. Sends are often started without being awaited, so that the state can be
 * checked while they are under way; the gate and the pending transcript below decide when they go
 * on.
 */
#include <condition_variable>
#include <mutex>

#include "conversations_fixture.h"
#include "core/errors/app_exception.h"
#include "core/errors/detach.h"
#include "core/utils/json.h"
#include "core/utils/one_shot.h"
#include "features/auth/presentation/providers/auth_providers.h"

namespace {

// Holds the post of one text until the test opens it; the rest pass. Each answer is the stored
// copy of the posted message, carrying its client id.
class GatedPosts {
 public:
  // The handler keeps a pointer to this object, so the gate must outlive the requests it answers.
  // A held request blocks the thread serving it, hence the mutex and the condition variable.
  GatedPosts(FakeService& service, const std::string& path, std::string held) {
    using namespace std::chrono_literals;
    service.on("POST", path, [this, held](const FakeService::Request& request) {
      const Json body = Json::parse(request.body);
      if (body["text"] == held) {
        std::unique_lock lock(mutex_);
        // The condition is checked before waiting, so opening the gate ahead of the post works
        // too. After ten seconds the post is answered anyway, so a test that never opens the gate
        // can't hang for good.
        opened_.wait_for(lock, 10s, [this] { return open_; });
      }
      // The id is made from the client id, so a test can tell which bubble a stored message has
      // replaced.
      const Json message{{"id", "m-" + body["clientId"].get<std::string>()},
                         {"conversationId", "c1"},
                         {"role", "user"},
                         {"text", body["text"]},
                         {"clientId", body["clientId"]},
                         {"createdAt", FakeConversations::isoNow()}};
      return FakeService::Response::json(200, Json{{"message", message}}.dump());
    });
  }
  // A failed assertion leaves the test early; opening here lets a held request finish instead of
  // waiting out its time.
  ~GatedPosts() { open(); }
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    // Notified after the lock is released, so the woken thread can take the mutex at once.
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// A transcript that arrives when the test says, as the dictation upload would give it.
struct PendingTranscript {
  // The fields are shared pointers because the coroutine gets a copy of this struct. What the test
  // sets later reaches that copy through them.
  std::shared_ptr<OneShot> ready = std::make_shared<OneShot>();
  std::shared_ptr<std::optional<QString>> text = std::make_shared<std::optional<QString>>();
  std::shared_ptr<bool> fails = std::make_shared<bool>(false);

  void give(std::optional<QString> value) {
    *text = std::move(value);
    // Completed last: the waiting coroutine may go on at once and must find the text already set.
    ready->complete();
  }
  void fail() {
    *fails = true;
    ready->complete();
  }
};

// Taken by value so that the coroutine's frame holds its own share of the pointers. The caller's
// object may go away while the coroutine waits.
QCoro::Task<std::optional<QString>> transcriptOf(PendingTranscript pending) {
  co_await pending.ready->wait();
  // Read after the wait, since the outcome isn't decided before it. An empty optional is a normal
  // result, meaning nothing was said, and is not a failure.
  if (*pending.fails) throw NetworkException("That took too long.", "timeout");
  co_return *pending.text;
}

// Each event has the same sequence number, so these tests tell events apart by type, id and
// conversation alone.
AppEvent event(const std::string& type, Json data, const std::string& conversation = "c1") {
  return AppEvent::fromJson(Json{
      {"seq", 1}, {"type", type}, {"conversationId", conversation}, {"data", std::move(data)}});
}

class ThreadNotifierTest : public ThreadFixture {
 protected:
  // The posts of c1's messages in the order they started.
  std::vector<std::string> posted() const {
    return http->postedTexts(QStringLiteral("/v1/conversations/c1/messages"));
  }

  // The conversation is stored before the start, so that c1 can be found by the first load.
  void SetUp() override {
    addConversation("c1");
    start();
  }
};

TEST_F(ThreadNotifierTest, RefreshLoadsTheNewestPageAndPutsTheConversationInTheList) {
  using namespace std::chrono_literals;
  // Fifty messages fill exactly one page, which is why more are taken to exist.
  store.addHistory("c1", 50);
  store.addConversation({{"id", "c0"}, {"updatedAt", FakeConversations::isoNow(1h)}});
  kept.push_back(container->keep(conversationsProvider));
  ASSERT_TRUE(runUntil([&] { return container->readState(conversationsProvider).hasValue(); }));
  // Renamed after the list has loaded, so the new title can reach the list only through the
  // thread's own refresh.
  store.update("c1", {{"title", "Dinner for two"}});
  ThreadNotifier& t = open("c1");
  EXPECT_TRUE(thread("c1").loading);
  settle("c1");
  const ThreadState s = thread("c1");
  EXPECT_EQ(s.messages.size(), 50);
  EXPECT_TRUE(s.hasMore);  // a full page
  EXPECT_EQ(s.conversation->title, "Dinner for two");
  EXPECT_EQ(s.error, nullptr);
  const ConversationList list = container->readState(conversationsProvider).value();
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[1].title, "Dinner for two");  // put into the list, in its place

  // A failed page changes nothing but the load itself: the user may try again.
  service.enqueue("GET", "/v1/conversations/c1/messages",
                  FakeService::Response::json(400, R"({"error":{"message":"No"}})"));
  // The queued 400 answers this one request; the next page is served from the store again.
  await(t.loadOlder());
  EXPECT_EQ(thread("c1").messages.size(), 50);
  EXPECT_TRUE(thread("c1").hasMore);
  EXPECT_FALSE(thread("c1").loadingOlder);

  // The page before the oldest message holds 49: nothing older is left after it.
  store.addHistory("c1", 49, 24h * 30);
  // 50 messages held and 49 older ones make 99. A page shorter than 50 means the beginning has
  // been reached.
  await(t.loadOlder());
  EXPECT_EQ(thread("c1").messages.size(), 99);
  EXPECT_FALSE(thread("c1").hasMore);
  // The 49 older messages went in front, so the one that was oldest when the page was asked for is
  // now at index 49. Its time is what the request must have carried.
  EXPECT_EQ(service.requestsTo("GET", "/v1/conversations/c1/messages").back().queryValue("before"),
            iso(thread("c1").messages.at(49).createdAt).toStdString());
}

TEST_F(ThreadNotifierTest, OlderPagesLetGoComeBackPageByPage) {
  // Three pages of 50 give 150, with ten messages left in the store, so there is still something
  // older when the thread lets go.
  store.addHistory("c1", 160);
  ThreadNotifier& t = open("c1");
  settle("c1");
  t.letGoOfOlder();  // one page: nothing to let go of
  EXPECT_EQ(thread("c1").messages.size(), 50);
  await(t.loadOlder());
  await(t.loadOlder());
  // A copy of the full list, kept to compare ids with after messages have been dropped and loaded
  // again.
  const MessageList all = thread("c1").messages;
  ASSERT_EQ(all.size(), 150);

  // While the assistant works, its run may reach back: nothing goes.
  store.update("c1", {{"status", "working"}});
  // A change in the store isn't seen by the thread until it refreshes.
  await(t.refresh());
  t.letGoOfOlder();
  EXPECT_EQ(thread("c1").messages.size(), 150);
  store.update("c1", {{"status", "idle"}});
  await(t.refresh());

  const qint64 revision = thread("c1").revision;
  t.letGoOfOlder();
  ThreadState s = thread("c1");
  ASSERT_EQ(s.messages.size(), 50);
  EXPECT_TRUE(s.hasMore);
  EXPECT_GT(s.revision, revision);
  // The newest 50 of 150 stay, indexes 100 to 149, so the front is now the old number 100.
  EXPECT_EQ(s.messages.front().id, all.at(100).id);

  // Each page asks for what came before the oldest kept, and brings back exactly what went.
  await(t.loadOlder());
  s = thread("c1");
  ASSERT_EQ(s.messages.size(), 100);
  // One page back gives the old indexes 50 to 149. A gap or a message loaded twice would shift the
  // ids from that point on.
  for (qsizetype i = 0; i < 100; ++i) EXPECT_EQ(s.messages.at(i).id, all.at(50 + i).id);
}

TEST_F(ThreadNotifierTest, RefreshMarksAMissingConversationDeletedAndKeepsOtherErrors) {
  service.enqueue("GET", "/v1/conversations/c1",
                  FakeService::Response::json(404, R"({"error":{"code":"not_found"}})"));
  // The 404 is queued before the thread opens, so its first load gets it. A missing conversation
  // is a state of the thread, not an error to show.
  open("c1");
  settle("c1");
  EXPECT_TRUE(thread("c1").deleted);
  EXPECT_EQ(thread("c1").error, nullptr);

  open("c2");  // another thread, another failure
  service.enqueue("GET", "/v1/conversations/c2",
                  FakeService::Response::json(500, R"({"error":{"message":"Down"}})"));
  settle("c2");
  EXPECT_FALSE(thread("c2").deleted);
  EXPECT_NE(thread("c2").error, nullptr);
}

TEST_F(ThreadNotifierTest, ASecondSendStartsOnceTheFirstHasStartedWithoutWaitingForItsReply) {
  ThreadNotifier& t = open("c1");
  settle("c1");
  GatedPosts gate(service, "/v1/conversations/c1/messages", "one");
  // The text is trimmed before it is shown and posted, so the gate, which compares with "one",
  // catches it.
  auto first = t.send("  one ");
  auto second = t.send("two");
  // Nothing has been awaited yet: the bubbles and the working status must appear as part of the
  // call.
  EXPECT_EQ(texts("c1"), (QStringList{"one", "two"}));  // both bubbles at once
  EXPECT_EQ(thread("c1").conversation->status, ConversationStatus::working);

  // The second reply comes back while the first is still held, and replaces its own bubble.
  ASSERT_TRUE(
      runUntil([&] { return thread("c1").messages.at(1).delivery == Delivery::delivered; }));
  EXPECT_EQ(posted(), (std::vector<std::string>{"one", "two"}));
  // The first is still held, so the second reply must have found its bubble by client id and not
  // by taking the first one still being sent.
  EXPECT_EQ(thread("c1").messages.at(0).delivery, Delivery::sending);
  gate.open();
  await(std::move(first));
  await(std::move(second));
  const ThreadState s = thread("c1");
  EXPECT_FALSE(s.messages.at(0).isLocal());
  // The stored message took the bubble's place and kept its client id; the list still has two
  // messages, not three.
  EXPECT_EQ(s.messages.at(0).id, "m-" + *s.messages.at(0).clientId);
  EXPECT_EQ(texts("c1"), (QStringList{"one", "two"}));
}

TEST_F(ThreadNotifierTest, AVoiceMessageThenATypedOneGoOutInTheOrderMade) {
  ThreadNotifier& t = open("c1");
  settle("c1");
  PendingTranscript spoken;
  // The voice bubble takes its place in the list, and its turn to post, before there is any text.
  auto voice = t.sendVoice(transcriptOf(spoken));
  auto typed = t.send("typed");
  // The condition is never true, so this just lets events run for 100 ms, time in which a typed
  // message that didn't wait would be posted.
  runUntil([] { return false; }, 100);
  EXPECT_TRUE(posted().empty());  // the typed message waits for the transcript
  EXPECT_EQ(thread("c1").messages.at(0).delivery, Delivery::transcribing);

  spoken.give(QStringLiteral("spoken "));
  await(std::move(voice));
  await(std::move(typed));
  // The transcript is posted as it was given, with its trailing space, unlike typed text, which is
  // trimmed.
  EXPECT_EQ(posted(), (std::vector<std::string>{"spoken ", "typed"}));
  EXPECT_EQ(texts("c1"), (QStringList{"spoken ", "typed"}));
}

TEST_F(ThreadNotifierTest, AVoiceTurnWithoutTranscriptOrWithAFailedOneLeavesNoBubble) {
  ThreadNotifier& t = open("c1");
  settle("c1");
  PendingTranscript silence;
  auto voice = t.sendVoice(transcriptOf(silence));
  auto typed = t.send("typed");
  // A silent turn posts nothing but must still end, or the typed message behind it would wait
  // forever.
  silence.give(std::nullopt);
  await(std::move(voice));
  await(std::move(typed));
  EXPECT_EQ(posted(), (std::vector<std::string>{"typed"}));
  EXPECT_EQ(texts("c1"), (QStringList{"typed"}));

  // A failed transcript: the bubble goes and the conversation is idle again, as for silence;
  // the voice send fails with the transcript's error.
  service.enqueue("GET", "/v1/conversations/c1", FakeService::Response::json(200, R"({"id":"c1",
      "status":"idle","updatedAt":"2026-03-05T09:00:00Z"})"));
  // The typed message left the conversation working. This brings it back to idle, so that the
  // failed voice turn below has an idle status to return to.
  await(t.refresh());
  PendingTranscript broken;
  auto failing = t.sendVoice(transcriptOf(broken));
  EXPECT_EQ(thread("c1").conversation->status, ConversationStatus::working);
  broken.fail();
  EXPECT_THROW(await(std::move(failing)), NetworkException);
  EXPECT_EQ(texts("c1"), (QStringList{"typed"}));
  EXPECT_EQ(thread("c1").conversation->status, ConversationStatus::idle);
  // A failed turn must not block the queue: a later send still goes out.
  await(t.send("after"));
  EXPECT_EQ(posted(), (std::vector<std::string>{"typed", "after"}));
}

// Sends waiting for their turn go out even when their thread is rebuilt meanwhile, but not once
// another user has signed in.
TEST_F(ThreadNotifierTest, SendsWaitingTheirTurnOutliveTheirThreadButNotTheUser) {
  ThreadNotifier& t = open("c1");
  settle("c1");
  PendingTranscript spoken;
  auto voice = t.sendVoice(transcriptOf(spoken));
  auto typed = t.send("typed");
  // The notifier behind t is given up while both sends wait, so t isn't used after this. The posts
  // must come from work that doesn't depend on it.
  container->invalidate(threadProvider("c1"));
  spoken.give(QStringLiteral("spoken"));
  await(std::move(voice));
  await(std::move(typed));
  EXPECT_EQ(posted(), (std::vector<std::string>{"spoken", "typed"}));

  ThreadNotifier& again = open("c1");
  settle("c1");
  PendingTranscript later;
  auto voice2 = again.sendVoice(transcriptOf(later));
  auto typed2 = again.send("typed again");
  auth->signIn(QStringLiteral("u2"));
  // The new user has to be in place before the transcript arrives; otherwise the waiting sends
  // could go out while the first user still counts as signed in.
  ASSERT_TRUE(runUntil([&] { return container->readState(currentUidProvider) == "u2"; }));
  later.give(QStringLiteral("spoken again"));
  await(std::move(voice2));
  await(std::move(typed2));
  // Both tasks finish without an error, yet nothing was added to the posts.
  EXPECT_EQ(posted(), (std::vector<std::string>{"spoken", "typed"}));
}

TEST_F(ThreadNotifierTest, AFailedSendMarksItsBubbleAndARetryPostsTheSameClientId) {
  int stored = 0;
  // The hook counts its calls: none after the failed post, one after the retry.
  container->read(messageSentHookProvider)->run = [&](ProviderContainer&) { ++stored; };
  ThreadNotifier& t = open("c1");
  settle("c1");
  // Queued once, so it fails the first post and leaves the retry to the store.
  service.enqueue("POST", "/v1/conversations/c1/messages",
                  FakeService::Response::json(500, R"({"error":{"message":"Down"}})"));
  await(t.send("Book it"));
  ThreadState s = thread("c1");
  ASSERT_EQ(s.messages.size(), 1);
  EXPECT_EQ(s.messages.at(0).delivery, Delivery::failed);
  EXPECT_EQ(s.conversation->status, ConversationStatus::idle);  // idle before the send
  EXPECT_EQ(stored, 0);

  // A copy of the failed bubble, still at hand for its client id after the retry has replaced the
  // one in the list.
  const Message failed = s.messages.at(0);
  await(t.retry(failed));
  s = thread("c1");
  EXPECT_FALSE(s.messages.at(0).isLocal());
  EXPECT_EQ(s.messages.at(0).clientId, failed.clientId);
  EXPECT_EQ(stored, 1);  // only a stored message asks for notification permission
  const auto posts = service.requestsTo("POST", "/v1/conversations/c1/messages");
  ASSERT_EQ(posts.size(), 2u);
  // The same client id in both bodies marks the retry as the same message and not a second one.
  EXPECT_EQ(Json::parse(posts[0].body)["clientId"], Json::parse(posts[1].body)["clientId"]);
}

// The revision rises when the list's make-up changes and stays put while a message merely grows.
// From start: a1 appears (+1), a2 appears (+2), the created event (+3) and the updated event (+4).
// The grown text, the empty piece and the event for c2 add nothing.
TEST_F(ThreadNotifierTest, StreamedGrowthKeepsTheRevisionAndTheUpdateEndsTheStream) {
  open("c1");
  settle("c1");
  const auto revision = [&] { return thread("c1").revision; };
  const auto delta = [](const char* id, const char* piece) {
    return event("message.delta", {{"id", id}, {"delta", piece}});
  };
  const qint64 start = revision();
  liveEvents->deliver(delta("a1", "Three "));
  EXPECT_EQ(revision(), start + 1);  // a new message
  EXPECT_EQ(thread("c1").streamingId, "a1");
  liveEvents->deliver(delta("a1", "places"));
  EXPECT_EQ(revision(), start + 1);  // it only grew
  EXPECT_EQ(thread("c1").streaming()->text, "Three places");
  liveEvents->deliver(delta("a2", "Also"));
  EXPECT_EQ(revision(), start + 2);
  liveEvents->deliver(delta("a2", ""));  // nothing
  EXPECT_EQ(revision(), start + 2);

  Message done;
  done.id = "a2";
  done.conversationId = "c1";
  done.role = MessageRole::assistant;
  done.text = "Also this.";
  liveEvents->deliver(event("message.created", done.toJson()));
  // The created event fills in the message but leaves it streaming; the updated event is what ends
  // the stream.
  EXPECT_EQ(thread("c1").streamingId, "a2");
  liveEvents->deliver(event("message.updated", done.toJson()));
  EXPECT_EQ(thread("c1").streamingId, std::nullopt);
  liveEvents->deliver(event("message.updated", done.toJson(), "c2"));  // another conversation
  EXPECT_EQ(revision(), start + 4);

  liveEvents->deliver(event("conversation.deleted", Json::object()));
  EXPECT_TRUE(thread("c1").deleted);
}

TEST_F(ThreadNotifierTest, TheLayoutHearsOnlyNewRevisions) {
  open("c1");
  settle("c1");
  int layouts = 0;
  kept.push_back(
      container->listen(threadLayoutProvider("c1"), [&](const ThreadState&) { ++layouts; }));
  liveEvents->deliver(event("message.delta", {{"id", "a1"}, {"delta", "One"}}));
  liveEvents->deliver(event("message.delta", {{"id", "a1"}, {"delta", " two"}}));
  liveEvents->deliver(event("message.delta", {{"id", "a1"}, {"delta", " three"}}));
  // Of the three pieces the first made a new message and so a new revision; the other two just
  // lengthened it.
  EXPECT_EQ(layouts, 1);
  // The layout keeps the state as of its last revision, so it still has "One" while the thread's
  // own text has grown on. Whoever draws the streaming text must not read it from here.
  EXPECT_EQ(container->readState(threadLayoutProvider("c1")).messages.at(0).text, "One");
}

TEST_F(ThreadNotifierTest, ASecondAnswerToACardInFlightIsIgnored) {
  store.addMessage({{"id", "card1"},
                    {"conversationId", "c1"},
                    {"role", "card"},
                    {"card", {{"kind", "question"}, {"status", "pending"}, {"title", "Which?"}}}});
  ThreadNotifier& t = open("c1");
  settle("c1");
  const Message card = *thread("c1").messageById("card1");
  // Left running on purpose: the card is marked as resolving before the call returns, and that
  // mark is what turns the second answer away.
  auto first = t.resolveCard(card, CardChoice::answer, QString("A"));
  EXPECT_TRUE(thread("c1").resolving.contains("card1"));
  await(t.resolveCard(card, CardChoice::answer, QString("B")));
  await(std::move(first));
  // One post for two answers: "B" ended without sending anything.
  EXPECT_EQ(service.count("POST", "/v1/cards/card1"), 1);
  EXPECT_FALSE(thread("c1").resolving.contains("card1"));
  EXPECT_EQ(thread("c1").messageById("card1")->card->status, CardStatus::answered);

  // A refusal clears the card's flight and reaches the caller.
  service.enqueue("POST", "/v1/cards/card1", FakeService::Response::json(422, "{}"));
  // The local copy of the card is still pending, and with the flight over the answer is sent
  // again. The 422 must come out as an exception so the caller can show it.
  EXPECT_THROW(await(t.resolveCard(card, CardChoice::answer, QString("C"))), ApiException);
  EXPECT_FALSE(thread("c1").resolving.contains("card1"));
}

TEST_F(ThreadNotifierTest, HandingBackAnswersTheTakeoverCardLocally) {
  ThreadNotifier& t = open("c1");
  settle("c1");
  Message takeover;
  takeover.id = "tk1";
  takeover.conversationId = "c1";
  takeover.role = MessageRole::card;
  takeover.card = MessageCard::fromJson(
      {{"kind", "takeover"}, {"status", "pending"}, {"title", "Your turn"}, {"hint", "Drive"}});
  liveEvents->deliver(event("message.created", takeover.toJson()));
  // The post goes to the card's task, so without a task id there is no address for it.
  await(t.handBack(*thread("c1").messageById("tk1")));  // no task id: nothing
  EXPECT_EQ(service.count("POST", "/v1/tasks/t1/handback"), 0);

  // The card is copied, given its task and delivered as an update, so the thread's own message
  // changes under the same id.
  MessageCard withTask = *takeover.card;
  withTask.taskId = QStringLiteral("t1");
  takeover.card = withTask;
  liveEvents->deliver(event("message.updated", takeover.toJson()));
  // No event follows the post, so the answered status checked below was set by the thread itself.
  await(t.handBack(*thread("c1").messageById("tk1")));
  EXPECT_EQ(service.count("POST", "/v1/tasks/t1/handback"), 1);
  const MessageCard& card = *thread("c1").messageById("tk1")->card;
  EXPECT_EQ(card.status, CardStatus::answered);
  EXPECT_EQ(card.answer, "done");
  EXPECT_EQ(card.hint, std::nullopt);
  EXPECT_EQ(card.taskId, "t1");
}

TEST_F(ThreadNotifierTest, ASeededThreadShowsItsSeedAtOnceThenLoads) {
  // Two stored messages and the one local bubble make the three waited for below: the load adds to
  // the seed and doesn't replace it.
  store.addHistory("c9", 2);
  addConversation("c9");
  Message first = Message::optimistic("k9", "c9", "hi", clock->now());
  container->read(threadSeedsProvider)
      ->put("c9", {Conversation::fromJson({{"id", "c9"}}), {first}});
  open("c9");
  // With a seed there is something to show, so the thread doesn't report loading even though its
  // first load is still to come.
  EXPECT_FALSE(thread("c9").loading);
  EXPECT_EQ(texts("c9"), QStringList{"hi"});
  EXPECT_FALSE(container->read(threadSeedsProvider)->take("c9"));  // taken once
  ASSERT_TRUE(runUntil([&] { return thread("c9").messages.size() == 3; }));
  EXPECT_TRUE(texts("c9").contains("hi"));  // the bubble is still on its way
}

TEST_F(ThreadNotifierTest, AThreadDisposedMidRefreshOrMidSendChangesNothing) {
  using namespace std::chrono_literals;
  kept.push_back(container->keep(conversationsProvider));
  ASSERT_TRUE(runUntil([&] { return container->readState(conversationsProvider).hasValue(); }));
  // The title differs from the "Dinner" in the list, so a refresh that got through after disposal
  // would be seen there.
  auto held = FakeService::Response::json(
      200, Json{{"id", "c1"}, {"title", "Renamed"}, {"updatedAt", FakeConversations::isoNow(1h)}}
               .dump());
  held.hold = true;
  service.enqueue("GET", "/v1/conversations/c1", held);
  auto heldPost = FakeService::Response::json(
      200, R"({"message":{"id":"m9","conversationId":"c1","role":"user","text":"late"}})");
  heldPost.hold = true;
  service.enqueue("POST", "/v1/conversations/c1/messages", heldPost);
  {
    // This subscription is what keeps the thread alive, and the end of the block drops it.
    Subscription screen = container->keep(threadProvider("c1"));
    // Waits until the service has the request, so the thread is disposed while the refresh is
    // truly under way. The post below is treated the same way.
    ASSERT_TRUE(runUntil([&] { return service.count("GET", "/v1/conversations/c1") == 1; }));
    // Detached, because the reply is held and awaiting the send here would never end.
    detach(container->read(threadProvider("c1"))->send("late"), "late send");
    ASSERT_TRUE(
        runUntil([&] { return service.count("POST", "/v1/conversations/c1/messages") == 1; }));
  }
  runUntil([] { return false; }, 50);  // the thread is disposed and destroyed
  EXPECT_FALSE(container->exists(threadProvider("c1")));
  // Both replies now arrive for a thread that no longer exists, and must neither crash nor change
  // anything.
  service.releaseHeld();
  drain();
  // The late refresh never reached the list.
  EXPECT_EQ(container->readState(conversationsProvider).value().front().title, "Dinner");
}

TEST_F(ThreadNotifierTest, LiveEventsReachAThreadOnlyWhileItExists) {
  const auto delta = [this](const char* piece) {
    liveEvents->deliver(event("message.delta", {{"id", "a1"}, {"delta", piece}}));
  };
  delta("Lost");
  EXPECT_FALSE(container->exists(threadProvider("c1")));  // nothing is created for an event
  open("c1");
  settle("c1");
  delta("Hi");
  // Just the second piece is there. The first was dropped, not kept for a thread opened later.
  EXPECT_EQ(texts("c1"), QStringList{"Hi"});
}

}  // namespace
