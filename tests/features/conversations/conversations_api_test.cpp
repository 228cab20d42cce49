/*
 * Drives the conversation, send and task clients over real HTTP against the fake service, checking
 * the requests that leave and what the replies are read into. The seeded store answers by default;
 * a reply queued with enqueue takes the place of one answer for its method and path, after which
 * the store answers again. The call helper runs a coroutine to its end and skips retry waits on
 * the fake clock, so a test can look at the recorded requests as soon as it returns. The closing
 * tests create a long thread through a control route of the fake and page back through it.
 */
#include "features/conversations/data/conversations_api.h"

#include <algorithm>
#include <functional>
#include <set>

#include "conversations_fixture.h"
#include "core/errors/app_exception.h"
#include "core/utils/json.h"
#include "features/sends/data/sends_api.h"
#include "features/tasks/data/tasks_api.h"

namespace {

class ConversationsApiTest : public ConversationsServiceFixture {
 protected:
  ConversationsApi conversations{api};
  SendsApi sends{api};
  TasksApi tasks{api};

  // Every test starts with this one conversation and its one card. Page sizes further down count
  // the card too, and the tests that resolve a card rely on its id.
  void SetUp() override {
    store.addConversation({{"id", "c1"}, {"title", "Dinner"}});
    store.addMessage(
        {{"id", "card1"},
         {"conversationId", "c1"},
         {"role", "card"},
         {"card", {{"kind", "question"}, {"status", "pending"}, {"title", "Which?"}}}});
  }

  // Gives the newest matching request, since a test may call the same route twice. The throw turns
  // a request that was never made into a readable failure; calling back() on an empty list would
  // be undefined.
  FakeService::Request last(const std::string& method, const std::string& path) {
    const auto requests = service.requestsTo(method, path);
    if (requests.empty()) throw std::runtime_error("no request to " + path);
    return requests.back();
  }
};

// The call is a plain function that takes the client as an argument, because the table is built
// before any fixture, and so any client, exists.
struct BodyCase {
  const char* name;
  std::function<QCoro::Task<>(ConversationsApi&)> call;
  std::string path;
  const char* body;  // exactly, keys in order
};

class RequestBodies : public ConversationsApiTest,
                      public ::testing::WithParamInterface<BodyCase> {};

TEST_P(RequestBodies, CarryTheirKeysInOrderAndNothingElse) {
  const BodyCase& c = GetParam();
  call(c.call(conversations));
  // The expected text is parsed and dumped again so that the line breaks and indentation of the
  // raw strings do not count. Comparing the whole body also catches a key that should have been
  // left out.
  EXPECT_EQ(body(last("POST", c.path)).dump(), Json::parse(c.body).dump());
}

// Named coroutines: a closure called on the spot would be gone at its first wait. Arguments are
// named first: GCC 12 fails on braced lists inside a co_await.
QCoro::Task<> chatPlain(ConversationsApi& api) { co_await api.chat("Hi", "k1"); }
QCoro::Task<> chatFull(ConversationsApi& api) {
  const Json at{{"lat", 1.5}, {"lng", 2.0}};
  const QStringList media{"f1", "f2"};
  co_await api.chat("Hi", "k1", at, media, QString("p1"));
}
// Neither the missing place nor the empty media list may leave a trace: the body has no "at" and
// no "mediaIds", rather than a null and an empty array.
QCoro::Task<> sendPlain(ConversationsApi& api) {
  co_await api.send("c1", "Hi", "k2", std::nullopt, QStringList());
}
QCoro::Task<> sendWithPlace(ConversationsApi& api) {
  const Json at{{"lat", 1.5}, {"lng", 2.0}, {"accuracyM", 20}};
  const QStringList media{"f1"};
  co_await api.send("c1", "Hi", "k3", at, media);
}
// A save of false and a username of three spaces are both left out, so only the choice and the
// answer are sent.
QCoro::Task<> answerPlain(ConversationsApi& api) {
  co_await api.resolveCard("card1", CardChoice::answer, QString("A"), false, QString("   "));
}
// The counterpart of answerPlain: the absent answer is left out, save is sent because it is true,
// and " ada " goes out as "ada".
QCoro::Task<> answerSaving(ConversationsApi& api) {
  co_await api.resolveCard("card1", CardChoice::always, std::nullopt, true, QString(" ada "));
}

// The last argument makes each case's name part of the test's name, so GoogleTest needs the names
// to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestBodies,
    ::testing::Values(
        BodyCase{"ChatWithNothingElse", chatPlain, "/v1/chat", R"({"text":"Hi","clientId":"k1"})"},
        BodyCase{"ChatWithEverything", chatFull, "/v1/chat",
                 R"({"text":"Hi","clientId":"k1","at":{"lat":1.5,"lng":2.0},
                     "mediaIds":["f1","f2"],"pillId":"p1"})"},
        BodyCase{"SendWithNothingElse", sendPlain, "/v1/conversations/c1/messages",
                 R"({"text":"Hi","clientId":"k2"})"},
        BodyCase{"SendWithAPlaceAndMedia", sendWithPlace, "/v1/conversations/c1/messages",
                 R"({"text":"Hi","clientId":"k3","at":{"lat":1.5,"lng":2.0,"accuracyM":20},
                     "mediaIds":["f1"]})"},
        BodyCase{"AnswerWithoutSaveOrBlankUsername", answerPlain, "/v1/cards/card1",
                 R"({"choice":"answer","answer":"A"})"},
        BodyCase{"AlwaysSavingWithATrimmedUsername", answerSaving, "/v1/cards/card1",
                 R"({"choice":"always","save":true,"username":"ada"})"}),
    [](const ::testing::TestParamInfo<BodyCase>& info) { return info.param.name; });

TEST_F(ConversationsApiTest, PagesAskForFiftyAndOlderOnesBeforeAUtcTime) {
  store.addHistory("c1", 3);
  const auto page = call(conversations.messages("c1"));
  EXPECT_EQ(page.size(), 4u);  // the history and the card
  auto request = last("GET", "/v1/conversations/c1/messages");
  // Comparing the whole query, not just the limit, shows that a first page sends no "before" at
  // all.
  EXPECT_EQ(request.query, (std::multimap<std::string, std::string>{{"limit", "50"}}));

  // The zone is 7200 seconds, two hours, ahead of UTC, so 11:07:00.250 must go out as
  // 09:07:00.250Z. The milliseconds have to survive, as messages can be less than a second apart.
  const QDateTime local(QDate(2026, 3, 5), QTime(11, 7, 0, 250), QTimeZone(7200));
  call(conversations.messages("c1", local));
  request = last("GET", "/v1/conversations/c1/messages");
  EXPECT_EQ(request.queryValue("before"), "2026-03-05T09:07:00.250Z");
  EXPECT_EQ(request.queryValue("limit"), "50");
}

// Left unescaped, "a/b?c" would be read as the path segments "a" and "b" with a query of "c". The
// target is compared as it was sent, with the slash as %2F, the question mark as %3F and, for the
// send, the space as %20.
TEST_F(ConversationsApiTest, AnIdWithSlashAndQuestionMarkIsOnePathSegment) {
  store.addConversation({{"id", "a/b?c"}, {"title", "Odd"}});
  const Conversation c = call(conversations.get("a/b?c"));
  EXPECT_EQ(c.title, "Odd");
  EXPECT_EQ(service.requests().back().target, "/v1/conversations/a%2Fb%3Fc");

  store.addSend({{"id", "s/1 x"}, {"at", "2026-03-05T09:07:00Z"}, {"to", "Bo"}});
  EXPECT_EQ(call(sends.get("s/1 x"))->to, "Bo");
  EXPECT_EQ(service.requests().back().target, "/v1/sends/s%2F1%20x");
  call(tasks.handback("t/1"));
  EXPECT_EQ(service.requests().back().target, "/v1/tasks/t%2F1/handback");
}

// Values that merely look true, such as the string "true", the number 1 or an array holding true,
// must read as not stopped, and so must a reply without the key. None of them may raise an error.
TEST_F(ConversationsApiTest, StopIsTrueOnlyForJsonTrue) {
  for (const auto& [reply, stopped] :
       std::vector<std::pair<std::string, bool>>{{R"({"stopped":true})", true},
                                                 {R"({"stopped":"true"})", false},
                                                 {R"({"stopped":1})", false},
                                                 {R"([true])", false},
                                                 {R"({})", false}}) {
    service.enqueue("POST", "/v1/conversations/c1/stop", FakeService::Response::json(200, reply));
    EXPECT_EQ(call(conversations.stop("c1")), stopped) << reply;
  }
  // A post with nothing to say still carries an empty JSON object as its body.
  EXPECT_EQ(body(last("POST", "/v1/conversations/c1/stop")), Json::object());
}

// GETs, DELETEs and the message posts are retried after a 503; other posts and the PATCH are
// sent once.
TEST_F(ConversationsApiTest, OnlyIdempotentCallsRetryOn503) {
  struct RetryCase {
    std::string method;
    std::string path;
    std::function<QCoro::Task<>()> call;
    bool retried;
  };
  // Only one 503 is queued per case. A retried call therefore meets it once and is then answered
  // by the store, making two requests and no error, while a call sent once surfaces the 503 as an
  // ApiException after a single request.
  const auto unavailable = FakeService::Response::json(503, R"({"error":{"message":"Busy"}})");
  // Each call owns its arguments; a coroutine never borrows from this frame.
  const std::vector<RetryCase> cases{
      {"GET", "/v1/conversations", [this]() -> QCoro::Task<> { co_await conversations.list(); },
       true},
      {"GET", "/v1/conversations/c1",
       [this]() -> QCoro::Task<> { co_await conversations.get("c1"); }, true},
      {"GET", "/v1/conversations/c1/messages",
       [this]() -> QCoro::Task<> { co_await conversations.messages("c1"); }, true},
      {"POST", "/v1/chat", [this]() -> QCoro::Task<> { co_await conversations.chat("Hi", "r1"); },
       true},
      {"POST", "/v1/conversations/c1/messages",
       [this]() -> QCoro::Task<> {
         co_await conversations.send("c1", "Hi", "r2", std::nullopt, QStringList());
       },
       true},
      {"PATCH", "/v1/conversations/c1",
       [this]() -> QCoro::Task<> { co_await conversations.rename("c1", "New"); }, false},
      {"POST", "/v1/conversations/c1/stop",
       [this]() -> QCoro::Task<> { co_await conversations.stop("c1"); }, false},
      {"POST", "/v1/cards/card1",
       [this]() -> QCoro::Task<> {
         co_await conversations.resolveCard("card1", CardChoice::approve);
       },
       false},
      {"DELETE", "/v1/conversations/c1",
       [this]() -> QCoro::Task<> { co_await conversations.deleteConversation("c1"); }, true},
  };
  // The cases share one store and run in order. DELETE comes last because its second attempt gets
  // through to the store, and the other cases still need c1.
  for (const RetryCase& c : cases) {
    service.clearRequests();
    service.enqueue(c.method, c.path, unavailable);
    // A coroutine lambda reaches its captures through the closure object, even after a wait, so
    // the closure has to outlive the call. This copy holds it until the call is over.
    const auto run = c.call;
    if (c.retried) {
      EXPECT_NO_THROW(call(run())) << c.path;
      EXPECT_EQ(service.count(c.method, c.path), 2) << c.method << " " << c.path;
    } else {
      EXPECT_THROW(call(run()), ApiException) << c.path;
      EXPECT_EQ(service.count(c.method, c.path), 1) << c.method << " " << c.path;
    }
  }
}

// One badly shaped field must cost only that field, not its message or the page. Rows given as the
// number 5 read as no rows, and seconds given as the string "12" still read as 12.
TEST_F(ConversationsApiTest, APageWithAnOddCardStillLoadsWhole) {
  store.addMessage(
      {{"conversationId", "c1"}, {"role", "card"}, {"card", {{"kind", "question"}, {"rows", 5}}}});
  store.addMessage(
      {{"conversationId", "c1"},
       {"role", "card"},
       {"card",
        {{"kind", "countdown"},
         {"send", {{"id", "s1"}, {"at", "2026-03-05T09:07:00Z"}, {"seconds", "12"}}}}}});
  store.addMessage({{"conversationId", "c1"}, {"role", "assistant"}, {"text", "Done"}});
  const auto page = call(conversations.messages("c1"));
  // The seeded card is page[0], so the three messages added here are at 1 to 3, oldest first. The
  // plain one at the end shows that reading goes on past the odd cards.
  ASSERT_EQ(page.size(), 4u);
  EXPECT_TRUE(page[1].card->rows.empty());
  EXPECT_EQ(page[2].card->send->seconds, 12);
  EXPECT_EQ(page[3].text, "Done");
}

TEST_F(ConversationsApiTest, APageKeepsAtMostWhatWasAskedFor) {
  // A service that ignores the limit sends more than 50 messages: the page keeps the first 50.
  std::string items;
  // The comma goes before each item except the first, which keeps the list valid JSON.
  for (int i = 0; i < 60; ++i)
    items += (i ? "," : "") + std::string(R"({"id":"m)") + std::to_string(i) + R"(","text":"x"})";
  service.enqueue("GET", "/v1/conversations/c1/messages",
                  FakeService::Response::json(200, R"({"items":[)" + items + "]}"));
  const auto page = call(conversations.messages("c1"));
  ASSERT_EQ(page.size(), 50u);
  EXPECT_EQ(page.front().id, "m0");
  EXPECT_EQ(page.back().id, "m49");
  // A page of 32 MiB of minimal messages (the client asks for 50) built 396,054 messages in
  // 1.2 GB over 35 s: it is refused while it is read, as a reply too large to show.
  const std::string huge =
      R"({"items":[)" + QByteArray(R"({"id":"m"},)").repeated(2'900'000).toStdString() + "{}]}";
  // Each repeated item is 11 bytes, so 2,900,000 of them make 31,900,000 bytes plus a short
  // wrapper. The reply has to stay under the client's byte limit, or that limit would refuse it
  // and the number of messages would go untested. The closing "{}" takes up the last comma.
  ASSERT_LT(qint64(huge.size()), ApiClient::kMaxReplyBytes);
  service.enqueue("GET", "/v1/conversations/c1/messages", FakeService::Response::json(200, huge));
  try {
    call(conversations.messages("c1"));
    // FAIL records the failure and returns from the test without throwing, so the handler below
    // sees only what the call itself raised.
    FAIL() << "a page of millions of messages must be refused";
  } catch (const ApiException& e) {
    EXPECT_EQ(e.message(), "The server sent a reply too large to show.");
  }
}

TEST_F(ConversationsApiTest, RepliesThatMustBeObjectsFailWithAFormatError) {
  // The reply has a conversation but no message. The missing key is read as null, which is why the
  // expected error says "got null".
  service.enqueue("POST", "/v1/chat",
                  FakeService::Response::json(200, R"({"conversation":{"id":"c9"}})"));
  try {
    call(conversations.chat("Hi", "k1"));
    FAIL() << "a chat without its message must fail";
  } catch (const FormatError& e) {
    EXPECT_STREQ(e.what(), "Expected a JSON object, got null");
  }
  service.enqueue("GET", "/v1/conversations/c1", FakeService::Response::json(200, "[1]"));
  EXPECT_THROW(call(conversations.get("c1")), FormatError);
  // The same array that is an error for a single conversation is simply an empty page here: a page
  // without a list of items holds no messages.
  service.enqueue("GET", "/v1/conversations/c1/messages", FakeService::Response::json(200, "[1]"));
  EXPECT_TRUE(call(conversations.messages("c1")).empty());
}

TEST_F(ConversationsApiTest, SendsAreFollowedByTheStateTheServiceAnswers) {
  // One send is taken from waiting to stopped, back to waiting and then to sent. Each state is
  // read from the reply to the call that caused it, without another GET.
  store.addSend({{"id", "s1"}, {"at", "2026-03-05T09:07:00Z"}, {"to", "Bo"}, {"state", "waiting"}});
  EXPECT_EQ(call(sends.stop("s1"))->state, SendState::stopped);
  EXPECT_EQ(body(last("POST", "/v1/sends/s1/stop")), Json::object());
  EXPECT_EQ(call(sends.again("s1"))->state, SendState::waiting);
  EXPECT_EQ(call(sends.now("s1"))->state, SendState::sent);
  // A "send" that is not an object gives no value instead of an exception, so callers must check
  // the result before using it.
  service.enqueue("GET", "/v1/sends/s1", FakeService::Response::json(200, R"({"send":5})"));
  EXPECT_EQ(call(sends.get("s1")), std::nullopt);
  // Sending now is not repeated after a 503. A retry would raise the count below to 3 and would be
  // answered by the store, so nothing would be thrown.
  service.enqueue("POST", "/v1/sends/s1/now", FakeService::Response::json(503, "{}"));
  EXPECT_THROW(call(sends.now("s1")), ApiException);
  EXPECT_EQ(service.count("POST", "/v1/sends/s1/now"), 2);  // once before, once refused
}

// The long thread a developer starts through the control route (as the memory benchmark of the
// whole program does), read back page by page as the thread loads it.
TEST_F(ConversationsApiTest, ALongThreadFromTheControlRouteReadsBackWholeAndInOrder) {
  constexpr int kCount = 1234;
  const Json made = call(
      api->postJson(QStringLiteral("/_fake/long-thread"),
                    Json{{"conversationId", "c-long"}, {"title", "Plans"}, {"count", kCount}}));
  EXPECT_EQ(made["messages"], kCount);
  const QList<Conversation> listed = call(conversations.list());
  // The two are the new thread and the seeded c1.
  ASSERT_EQ(listed.size(), 2);
  EXPECT_EQ(listed.front().id, "c-long");  // the newest, at the top
  EXPECT_EQ(listed.front().title, "Plans");

  std::vector<Message> all;
  std::optional<QDateTime> before;
  // With pages of 50, 1234 messages take 24 full pages and one of 34, and a 26th request comes
  // back empty and ends the loop. The bound allows exactly that: 1234 / 50 + 1 is 25, counted from
  // 0. It also keeps a service that ignored "before" from looping forever.
  for (int pages = 0; pages <= kCount / ConversationsApi::kPageSize + 1; ++pages) {
    const std::vector<Message> page = call(conversations.messages("c-long", before));
    if (page.empty()) break;
    // A page runs from oldest to newest, so its first message marks where the next older page
    // ends. That older page is then put in front of what is held, which leaves the whole thread in
    // time order.
    before = page.front().createdAt;
    all.insert(all.begin(), page.begin(), page.end());
  }
  ASSERT_EQ(all.size(), size_t(kCount));
  EXPECT_EQ(listed.front().lastMessage.value_or(QString()), all.back().text);

  std::set<QString> ids;
  std::map<MessageRole, int> roles;
  // Starts far above the length of any reply expected here, so the first assistant message
  // replaces it.
  qsizetype shortest = 1 << 20;
  qsizetype longest = 0;
  int lists = 0, code = 0, links = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    const Message& m = all[i];
    ids.insert(m.id);
    if (i > 0) {
      // Strictly less, because paging goes by time alone: two messages with the same time on
      // either side of a page border could be lost or read twice.
      EXPECT_LT(all[i - 1].createdAt, m.createdAt) << i;
    }
    ++roles[m.role];
    if (m.role != MessageRole::assistant) continue;
    shortest = std::min(shortest, m.text.size());
    longest = std::max(longest, m.text.size());
    // Each contains() adds at most 1, so these three count replies that have the feature, not how
    // often it occurs in them.
    lists += m.text.contains(QStringLiteral("\n- "));
    code += m.text.contains(QStringLiteral("```"));
    links += m.text.contains(QStringLiteral("](https://"));
  }
  // Together with the size check above, this shows that no message was read twice in place of one
  // that was missed.
  EXPECT_EQ(ids.size(), size_t(kCount));
  // Requests, Markdown replies and notes, the replies from a few lines to a couple of screens.
  EXPECT_GT(roles[MessageRole::user], kCount / 5);
  EXPECT_GT(roles[MessageRole::assistant], kCount / 5);
  EXPECT_GT(roles[MessageRole::system], kCount / 10);
  EXPECT_GE(shortest, 200);
  EXPECT_GE(longest, 2000);
  // Equal counts mean that every reply has a list and a link, while code blocks need to appear
  // only in more than half of them.
  EXPECT_EQ(lists, roles[MessageRole::assistant]);
  EXPECT_EQ(links, roles[MessageRole::assistant]);
  EXPECT_GT(code, roles[MessageRole::assistant] / 2);
}

TEST_F(ConversationsApiTest, TheLongThreadRouteRefusesWhatItCannotStartAndStartsNothing) {
  const Json refused[] = {
      Json::object(),                                         // no id
      Json{{"conversationId", "c1"}},                         // one that exists
      Json{{"conversationId", "c-long"}, {"count", 0}},       // too few
      Json{{"conversationId", "c-long"}, {"count", 100001}},  // too many
      Json{{"conversationId", "c-long"}, {"count", "10"}},    // not a number
  };
  for (const Json& body : refused) {
    try {
      call(api->postJson(QStringLiteral("/_fake/long-thread"), body));
      // Unlike FAIL, this does not leave the test, so the remaining bodies are still tried and the
      // store is still checked.
      ADD_FAILURE() << body.dump() << " was accepted";
    } catch (const ApiException& e) {
      EXPECT_EQ(e.status(), 400) << body.dump();
    }
  }
  // A refusal must come before anything is stored. Only c1 may be listed, still with its single
  // card, and no messages may be left under the id that was refused.
  const QList<Conversation> listed = call(conversations.list());
  ASSERT_EQ(listed.size(), 1);
  EXPECT_EQ(listed.front().id, "c1");
  EXPECT_EQ(store.messagesOf("c1").size(), 1u);
  EXPECT_TRUE(store.messagesOf("c-long").empty());
}

}  // namespace
