/*
 * Checks the settings API in both directions: what a call puts on the wire, and how a reply is
 * read back. A test either queues a one-off reply with enqueue or lets the installed routes answer
 * from the settings store, which it can seed and inspect directly without sending a request.
 * Sign-in traffic is cleared during SetUp, so bodyOf, which expects exactly one request to a
 * method and path, sees just the test's own calls.
 */
#include "settings_fixture.h"

namespace {

class SettingsApiTest : public SettingsFixture {
 protected:
  void SetUp() override { startSignedIn(); }
};

TEST_F(SettingsApiTest, ListRepliesAreReadLeniently) {
  // The record sits in a bare array instead of under "items", so it reads as no memories rather
  // than an error.
  service.enqueue("GET", "/v1/memories", FakeService::Response::json(200, R"([{"id":"m1"}])"));
  EXPECT_TRUE(await(api()->memories()).isEmpty());
  // The 3 is skipped and m2 is kept, hence a size of 1. Its missing createdAt reads as the epoch.
  service.enqueue("GET", "/v1/memories",
                  FakeService::Response::json(200, R"({"items":[3,{"id":"m2","text":"Tea"}]})"));
  const QList<Memory> memories = await(api()->memories());
  ASSERT_EQ(memories.size(), 1);
  EXPECT_EQ(memories[0].id, "m2");
  EXPECT_EQ(memories[0].text, "Tea");
  EXPECT_EQ(memories[0].createdAt.toMSecsSinceEpoch(), 0);
  // A record reply that is not an object is a format error.
  service.enqueue("POST", "/v1/memories", FakeService::Response::json(200, "[]"));
  EXPECT_THROW(await(api()->addMemory("x")), FormatError);
}

TEST_F(SettingsApiTest, RequestsCarryExactlyTheirFields) {
  const Json routine = settings->addRoutine("Walk", "Remind me to walk", "0 8 * * *");
  const QString id = QString::fromStdString(routine["id"].get<std::string>());
  const std::string path = "/v1/routines/" + routine["id"].get<std::string>();

  const Routine paused = await(api()->updateRoutine(id, RoutineChanges{.enabled = false}));
  EXPECT_FALSE(paused.enabled);
  // Fields not set in RoutineChanges are left out, not sent as null. Comparing dumped text also
  // pins the key order.
  EXPECT_EQ(bodyOf("PATCH", path).dump(), R"({"enabled":false})");
  service.clearRequests();

  await(api()->addRoutine(
      NewRoutine{.name = "A", .instruction = "B", .schedule = "0 9 * * 1", .connectionId = "p1"}));
  EXPECT_EQ(bodyOf("POST", "/v1/routines").dump(),
            R"({"name":"A","instruction":"B","schedule":"0 9 * * 1","connectionId":"p1"})");
  // The next add posts to the same path, and bodyOf would otherwise find two requests.
  service.clearRequests();
  await(api()->addRoutine(NewRoutine{.name = "A", .instruction = "B", .schedule = "0 9 * * 1"}));
  EXPECT_FALSE(bodyOf("POST", "/v1/routines").contains("connectionId"));

  await(api()->addRule("Pay", RuleDecision::never));
  EXPECT_EQ(bodyOf("POST", "/v1/rules").dump(), R"({"action":"Pay","decision":"never"})");
  const RoutineRun run = await(api()->runRoutine(id));
  EXPECT_EQ(bodyOf("POST", path + "/run").dump(), "{}");
  EXPECT_TRUE(run.queued);
  EXPECT_EQ(run.conversationId, "c-" + id);
}

TEST_F(SettingsApiTest, AnIdIsOnePathSegment) {
  // The slash must become %2F; sent raw, it would split the id into two path segments.
  settings->setNextId("a/b c");
  settings->addMemory("Tea");
  await(api()->updateMemory("a/b c", "Coffee"));
  await(api()->deleteMemory("a/b c"));
  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/v1/memories/a%2Fb%20c");
  EXPECT_EQ(requests[1].target, "/v1/memories/a%2Fb%20c");
  EXPECT_EQ(requests[1].method, "DELETE");
  // The store is empty, so the escaped id was matched to the stored "a/b c" again.
  EXPECT_TRUE(settings->list("memories").empty());
}

TEST_F(SettingsApiTest, OnlyReadsAndDeletesAreSentAgainAfterA503) {
  service.enqueue("GET", "/v1/memories", failure(503));
  // The callback moves the fake clock on so that a delayed resend can happen. The queued 503
  // answers the first GET and the route the second, hence a count of 2.
  EXPECT_TRUE(await(api()->memories(), [&] { clock->advance(std::chrono::seconds(1)); }).isEmpty());
  EXPECT_EQ(service.count("GET", "/v1/memories"), 2);

  service.enqueue("POST", "/v1/memories", failure(503, "Busy."));
  try {
    // The clock moves here too, so a resend would have had its chance; the count of 1 shows there
    // was none.
    await(api()->addMemory("Tea"), [&] { clock->advance(std::chrono::seconds(1)); });
    FAIL() << "the add went through";
  } catch (const ApiException& error) {
    EXPECT_EQ(error.status(), 503);
  }
  EXPECT_EQ(service.count("POST", "/v1/memories"), 1);
  EXPECT_TRUE(settings->list("memories").empty());
}

TEST_F(SettingsApiTest, SavedSignInsAreOffOnlyForAJsonFalse) {
  const std::pair<const char*, bool> cases[] = {
      {R"({"items":[]})", true},
      {R"({"items":[],"enabled":null})", true},
      {R"({"items":[],"enabled":"false"})", true},
      {R"({"items":[],"enabled":false})", false},
  };
  for (const auto& [reply, enabled] : cases) {
    service.enqueue("GET", "/v1/browser/sessions", FakeService::Response::json(200, reply));
    EXPECT_EQ(await(api()->savedSessions()).enabled, enabled) << reply;
  }
  // Unlike the memories list, which reads a bare array as empty, this reply must be an object.
  service.enqueue("GET", "/v1/browser/sessions", FakeService::Response::json(200, "[]"));
  EXPECT_THROW(await(api()->savedSessions()), FormatError);
}

TEST_F(SettingsApiTest, ARunReplyReadsQueuedAsTrueUnlessItSaysFalse) {
  service.enqueue("POST", "/v1/routines/x/run", FakeService::Response::json(200, "{}"));
  const RoutineRun first = await(api()->runRoutine("x"));
  EXPECT_TRUE(first.queued);
  EXPECT_EQ(first.conversationId, std::nullopt);
  service.enqueue("POST", "/v1/routines/x/run",
                  FakeService::Response::json(200, R"({"queued":false})"));
  EXPECT_FALSE(await(api()->runRoutine("x")).queued);
}

TEST_F(SettingsApiTest, APasswordIsSentInTheBodyButNeverComesBack) {
  // The spaces around the password must survive: trimming would change the secret.
  const SavedPassword saved = await(api()->addPassword("a.com", "ada", "  s3cret "));
  EXPECT_EQ(bodyOf("POST", "/v1/passwords").dump(),
            R"({"site":"a.com","username":"ada","password":"  s3cret "})");
  EXPECT_EQ(saved.site, "a.com");
  EXPECT_EQ(settings->list("passwords").dump().find("s3cret"), std::string::npos);
  const std::string path = "/v1/passwords/" + saved.id.toStdString();
  await(api()->changePassword(saved.id, "n3w"));
  EXPECT_EQ(bodyOf("PATCH", path).dump(), R"({"password":"n3w"})");
}

}  // namespace
