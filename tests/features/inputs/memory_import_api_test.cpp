// The context import's client over real HTTP against the fake service.
#include "features/inputs/data/memory_import_api.h"

#include "core/errors/app_exception.h"
#include "core/network/network_providers.h"
#include "core/utils/json.h"
#include "inputs_fixture.h"

namespace {

using Json = FakeKnowYou::Json;

// The client is read from the signed-in container, so its requests pass through the same network
// providers as the app's own and end at the fake service.
class MemoryImportApiTest : public InputsFixture {
 protected:
  void SetUp() override { startSignedIn(); }
  std::shared_ptr<MemoryImportApi> api() { return container->read(memoryImportApiProvider); }
};

// The first call gets the route's own prompt. The queued replies then cover a blank prompt, a
// missing one and a body that isn't an object, and all three must give the same message.
TEST_F(MemoryImportApiTest, APromptReplyWithoutAPromptIsAFormatError) {
  EXPECT_EQ(await(api()->prompt()), FakeKnowYou::kPrompt);
  for (const char* reply : {R"({"prompt":"   "})", R"({})", R"(["prompt"])"}) {
    service.enqueue("GET", "/v1/memories/import/prompt", FakeService::Response::json(200, reply));
    try {
      await(api()->prompt());
      // Reached only when nothing was thrown. An exception of another type passes the catch and
      // fails the test as well.
      ADD_FAILURE() << reply;
    } catch (const FormatError& error) {
      EXPECT_STREQ(error.what(), "The server sent no prompt.");
    }
  }
}

TEST_F(MemoryImportApiTest, AReviewWaitsFourMinutesBeforeItTimesOut) {
  using namespace std::chrono_literals;
  service.enqueue("POST", "/v1/memories/import/review",
                  held(FakeService::Response::json(200, R"({"items":[]})")));
  bool finished = false;
  std::exception_ptr failure;
  // The coroutine reaches its captures through this closure after it has been suspended, so the
  // closure is a named local and not a temporary. The error is stored because the test has to step
  // the clock while the call is still running.
  auto start = [&]() -> QCoro::Task<> {
    try {
      co_await api()->review(assistantFor("chatgpt"), "  text  ");
    } catch (...) {
      // Kept for the test to look at.
      failure = std::current_exception();
    }
    finished = true;
  };
  auto running = start();
  // The clock moves only after the request has arrived, so the full 230 s count against a time-out
  // that is already running.
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/memories/import/review") == 1; }));
  // The usual 30 s pass without a time-out.
  clock->advance(230s);
  runUntil([] { return false; }, 50);
  EXPECT_FALSE(finished);
  // 230 s and 11 s make 241 s, just past the limit of 240 s.
  clock->advance(11s);
  ASSERT_TRUE(runUntil([&] { return finished; }));
  ASSERT_TRUE(failure);
  EXPECT_THROW(std::rethrow_exception(failure), NetworkException);
  // The text went in as "  text  " and is sent trimmed, and the assistant is named by its key.
  const Json body = Json::parse(service.requestsTo("POST", "/v1/memories/import/review")[0].body);
  EXPECT_EQ(body, (Json{{"source", "chatgpt"}, {"text", "text"}}));
}

TEST_F(MemoryImportApiTest, SaveSendsReplacesOnlyWhereAFactReplacesAMemory) {
  // Of the four entries two are dropped, one for its empty id and one for having none. The numeric
  // id 8 is accepted and becomes the string "8".
  service.enqueue("POST", "/v1/memories/import/save", FakeService::Response::json(200, R"({
      "saved":[{"id":"m7","text":"Lives in Leeds"},{"id":"","text":"dropped"},
               {"text":"no id"},{"id":8,"text":"Has a cat","createdAt":"2026-03-01T10:00:00Z"}]})"));
  const QList<Memory> saved = await(api()->save(
      assistantFor("claude"), {{"Lives in Leeds", std::nullopt}, {"Has a cat", QString("m2")}}));
  ASSERT_EQ(saved.size(), 2);
  // An entry without createdAt gets the epoch as its date.
  EXPECT_EQ(saved[0].createdAt.toMSecsSinceEpoch(), 0);
  EXPECT_EQ(saved[1].id, "8");
  const Json body = Json::parse(service.requestsTo("POST", "/v1/memories/import/save")[0].body);
  // For a fact that replaces nothing the key is left out altogether and isn't sent as null.
  EXPECT_EQ(body, (Json{{"source", "claude"},
                        {"facts", Json::array({{{"text", "Lives in Leeds"}},
                                               {{"text", "Has a cat"}, {"replaces", "m2"}}})}}));
}

// The service's status and message reach the caller in an ApiException, so a screen can show the
// sentence as it was sent.
TEST_F(MemoryImportApiTest, ServiceErrorsGoThroughUnchanged) {
  service.enqueue("POST", "/v1/memories/import/save", failure(409, "Already saved."));
  try {
    await(api()->save(assistantFor("claude"), {{"Lives in Leeds", std::nullopt}}));
    ADD_FAILURE() << "no error";
  } catch (const ApiException& error) {
    EXPECT_EQ(error.status(), 409);
    EXPECT_EQ(error.message(), "Already saved.");
  }
}

}  // namespace
