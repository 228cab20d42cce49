/*
 * Checks how task records are read out of JSON and how the tasks API turns calls into requests and
 * replies into records. The first tests parse JSON literals and inspect the resulting values
 * directly: a table of field rules, then equality, the snapshot helpers and the option photos. The
 * later tests run on a fixture whose fake service both answers requests and records them, so a
 * test awaits a call and then reads back what was sent. Where a test needs a reply the stored
 * tasks would not give, it queues that reply just before the call that is to receive it.
 */
#include "records/browser_task.h"

#include <gtest/gtest.h>

#include "core/errors/app_exception.h"
#include "core/utils/json.h"
#include "features/tasks/data/tasks_api.h"
#include "records/option_photo.h"
#include "task_fixture.h"

namespace {

BrowserTask task(const char* json) { return BrowserTask::fromJson(Json::parse(json)); }

// One row of the table. The name becomes part of the gtest test name, so it has to be unique in
// the table and made of letters, digits or underscores.
struct ReadCase {
  const char* name;
  const char* json;
  std::function<void(const BrowserTask&)> check;
};

// gtest finds this by argument-dependent lookup. Without it a failing row would be printed as the
// raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// Holds no state of its own: a row brings its JSON and its check, and the task is parsed afresh
// for it.
class TaskReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TaskReading, FollowsTheFieldRules) { GetParam().check(task(GetParam().json)); }

// The lambda at the end names the tests after their rows, for example
// BrowserTask/TaskReading.FollowsTheFieldRules/MissingStatusIsRunning, so a filter can pick out a
// single rule.
INSTANTIATE_TEST_SUITE_P(
    BrowserTask, TaskReading,
    ::testing::Values(
        ReadCase{"UnknownStatusIsRunningAndWorking", R"({"id":"t","status":"paused"})",
                 [](const BrowserTask& t) {
                   // A status word the reader doesn't know falls back to running rather than
                   // failing the read, and the derived state follows it.
                   EXPECT_EQ(t.status, TaskStatus::running);
                   EXPECT_EQ(t.state(), BrowseState::working);
                 }},
        ReadCase{"MissingStatusIsRunning", R"({"id":"t"})",
                 [](const BrowserTask& t) { EXPECT_EQ(t.status, TaskStatus::running); }},
        ReadCase{"FailedWithNoAnswerIsNoReply", R"({"status":"failed","outcome":"no_answer"})",
                 [](const BrowserTask& t) { EXPECT_EQ(t.state(), BrowseState::noReply); }},
        ReadCase{"FailedOtherwiseIsFailed", R"({"status":"failed","outcome":"blocked"})",
                 [](const BrowserTask& t) { EXPECT_EQ(t.state(), BrowseState::failed); }},
        ReadCase{"FailedWithoutOutcomeIsFailed", R"({"status":"failed"})",
                 [](const BrowserTask& t) { EXPECT_EQ(t.state(), BrowseState::failed); }},
        ReadCase{"InterruptedIsStopped", R"({"status":"interrupted"})",
                 [](const BrowserTask& t) { EXPECT_EQ(t.state(), BrowseState::stopped); }},
        ReadCase{"WaitingApprovalIsWaiting", R"({"status":"waiting_approval"})",
                 [](const BrowserTask& t) { EXPECT_EQ(t.state(), BrowseState::waiting); }},
        ReadCase{"RealStepsAreTruncated", R"({"steps":12.9,"elapsedMs":1500})",
                 [](const BrowserTask& t) {
                   using namespace std::chrono_literals;
                   // The fraction is cut off, not rounded: 12.9 would round to 13.
                   EXPECT_EQ(t.steps, 12);
                   EXPECT_EQ(t.elapsed, 1500ms);
                 }},
        ReadCase{"TextStepsAreParsed", R"({"steps":"7"})",
                 [](const BrowserTask& t) { EXPECT_EQ(t.steps, 7); }},
        ReadCase{"OtherTextStepsAreZero", R"({"steps":"seven"})",
                 [](const BrowserTask& t) { EXPECT_EQ(t.steps, 0); }},
        ReadCase{"ResultAsTextGivesNothing", R"({"result":"paid"})",
                 [](const BrowserTask& t) {
                   // A result that is text has no members to read, so the three optionals stay
                   // empty. With no payment and no outcome either, the task isn't at payment.
                   EXPECT_FALSE(t.summary);
                   EXPECT_FALSE(t.amount);
                   EXPECT_FALSE(t.payment);
                   EXPECT_FALSE(t.atPayment());
                 }},
        ReadCase{"ResultObjectCarriesThePayment",
                 R"({"result":{"summary":"In the cart","amount":499,"payment":{"total":"₹499"}}})",
                 [](const BrowserTask& t) {
                   EXPECT_EQ(t.summary, "In the cart");
                   // The amount is a JSON number here, yet it is kept as text.
                   EXPECT_EQ(t.amount, "499");
                   // An ASSERT, because the next line dereferences the optional.
                   ASSERT_TRUE(t.payment);
                   EXPECT_EQ(t.payment->total, "₹499");
                   // This JSON has no outcome, so a payment in the result is enough by itself. The
                   // row below covers the other way in, the outcome alone.
                   EXPECT_TRUE(t.atPayment());
                 }},
        ReadCase{"PaymentHandoverOutcomeIsAtPayment", R"({"outcome":"payment_handover"})",
                 [](const BrowserTask& t) { EXPECT_TRUE(t.atPayment()); }},
        ReadCase{"KeepSignInOnlyForTheLiteral", R"({"keepSignIn":"true"})",
                 [](const BrowserTask& t) { EXPECT_FALSE(t.keepSignIn); }},
        ReadCase{"KeepSignInTrue", R"({"keepSignIn":true})",
                 [](const BrowserTask& t) { EXPECT_TRUE(t.keepSignIn); }},
        ReadCase{"MissingCreatedAtIsTheEpoch", R"({"id":"t"})",
                 [](const BrowserTask& t) {
                   // The time zone is spelled out so that the expected value doesn't depend on the
                   // zone of the machine running the test.
                   EXPECT_EQ(t.createdAt, QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()));
                 }},
        ReadCase{"NumbersAndBooleansReadAsText",
                 R"({"id":42,"goal":7,"pending":{"secret":true,"cardId":9},"error":false})",
                 [](const BrowserTask& t) {
                   EXPECT_EQ(t.id, "42");
                   EXPECT_EQ(t.goal, "7");
                   // The secret and the card id come from inside "pending", and follow the same
                   // text rule as the top-level fields.
                   EXPECT_EQ(t.secret, "true");
                   EXPECT_EQ(t.cardId, "9");
                   // A false error is still a value: it reads as the text "false", not as no
                   // error.
                   EXPECT_EQ(t.error, "false");
                 }},
        ReadCase{"PendingNotAnObjectGivesNothing", R"({"pending":"x","conversationId":null})",
                 [](const BrowserTask& t) {
                   // Text in place of the pending object counts as nothing pending, and a null
                   // conversation id as none.
                   EXPECT_FALSE(t.question);
                   EXPECT_FALSE(t.conversationId);
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BrowserTask, EqualityLeavesOutWhatIsNotShown) {
  const BrowserTask a = task(R"({"id":"t","question":"a","pending":{"question":"Which?"}})");
  const BrowserTask b = task(
      R"({"id":"t","conversationId":"c","startUrl":"https://x","keepSignIn":true,
          "result":{"amount":"9"},"pending":{"question":"Other?"},"createdAt":"2026-01-01T00:00:00Z"})");
  // The two differ in conversation, start address, sign-in flag, amount, creation time and the
  // wording of the question, and none of these may make them unequal.
  EXPECT_EQ(a, b);
  // Equal values must hash alike, or a QHash or QSet would keep both of them as separate entries.
  EXPECT_EQ(qHash(a), qHash(b));
  EXPECT_NE(a, task(R"({"id":"t","pending":{"secret":"s"}})"));
  EXPECT_NE(a, task(R"({"id":"t","elapsedMs":1})"));
}

TEST(TaskSnapshot, LastFramedAndStepsTaken) {
  // With no steps listed, the count falls back on the task's own figure, 3.
  TaskSnapshot s{task(R"({"id":"t","steps":3})"), {}};
  EXPECT_FALSE(s.lastFramed());
  EXPECT_EQ(s.stepsTaken(), 3);
  // Steps 1 to 3 get frames f1 to f3, step 4 gets an empty frame id and step 5 none, so the search
  // for the last frame has to go back past two steps.
  for (int i = 1; i <= 5; ++i) {
    TaskStep step;
    step.step = i;
    if (i <= 3) step.frameId = QStringLiteral("f%1").arg(i);
    if (i == 4) step.frameId = QString();
    s.steps.append(step);
  }
  ASSERT_TRUE(s.lastFramed());
  EXPECT_EQ(s.lastFramed()->frameId, "f3");  // steps with "" or no frame are passed over
  // Five listed steps outweigh the task's 3. Once the task says 9, that outweighs the five, so the
  // larger figure wins either way.
  EXPECT_EQ(s.stepsTaken(), 5);
  s.task.steps = 9;
  EXPECT_EQ(s.stepsTaken(), 9);
}

TEST(TaskStep, EqualityLeavesOutDetailOutcomeAndTime) {
  const auto a = TaskStep::fromJson(Json::parse(R"({"step":2,"action":"click","detail":"x"})"));
  const auto b = TaskStep::fromJson(
      Json::parse(R"({"step":"2","action":"click","outcome":"ok","at":"2026-01-01T00:00:00Z"})"));
  // The step number is 2 in one and the text "2" in the other; both read as the same number before
  // they are compared.
  EXPECT_EQ(a, b);
  // The url does count: the detail that also differs was just shown not to matter.
  EXPECT_NE(a, TaskStep::fromJson(Json::parse(R"({"step":2,"action":"click","url":"u"})")));
}

// The rejected entries are, in turn, one with no option, one with an empty option, one whose photo
// has no id, and a bare text.
TEST(OptionPhotos, KeepOnlyOptionsWithAPhotoId) {
  EXPECT_TRUE(optionPhotosOf(Json::parse(
                                 R"([{"photo":{"id":"m1"}},{"option":"","photo":{"id":"m2"}},
                                     {"option":"Red","photo":{"name":"x"}},"Red"])"))
                  .isEmpty());
  const auto kept = optionPhotosOf(Json::parse(R"([{"option":"Red","photo":{"id":"m1"}}])"));
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(kept[0].photo.id, "m1");
  // A lone object isn't taken for a list of one.
  EXPECT_TRUE(optionPhotosOf(Json::parse(R"({"option":"Red"})")).isEmpty());
}

// Adds a shortcut to the API under test, read through its provider so that it is wired to the
// fixture's fakes.
class TasksApiTest : public TaskFixture {
 protected:
  std::shared_ptr<TasksApi> api() { return c().read(tasksApiProvider); }
};

TEST_F(TasksApiTest, StartSendsTheFixedBody) {
  const BrowserTask started =
      await(api()->start("Sign in to Swiggy", "https://www.swiggy.com/",
                         {{"Mobile number", "98765 43210"}}, Json{{"useSaved", true}}));
  EXPECT_FALSE(started.id.isEmpty());
  EXPECT_EQ(started.status, TaskStatus::queued);
  const auto sent = service.requestsTo("POST", "/v1/tasks");
  ASSERT_EQ(sent.size(), 1u);
  // The body is compared as text, so key order, the wording of the constraints and both limits are
  // all pinned; a change to one of them has to be made here too.
  EXPECT_EQ(sent[0].body,
            R"({"goal":"Sign in to Swiggy","startUrl":"https://www.swiggy.com/","constraints":)"
            R"("Only log in. Once the account is signed in the job is finished: leave the cart, )"
            R"(bookings, orders and the account's settings as they are, and keep to the existing )"
            R"(account rather than making a new one.","details":{"Mobile number":"98765 43210"},)"
            R"("maxSteps":100,"maxSeconds":300,"keepSignIn":true,"login":{"useSaved":true}})");
  // Without details and login neither key is sent.
  const Json bare = TasksApi::startBody("g", "https://x", {}, std::nullopt);
  EXPECT_FALSE(bare.contains("details"));
  EXPECT_FALSE(bare.contains("login"));
}

TEST_F(TasksApiTest, PostsAreSentOnceEvenOn503) {
  using namespace std::chrono_literals;
  // One 503 is queued for each path. The call fails on it, and a second attempt would show up in
  // the counts below.
  for (const char* path : {"/v1/tasks/t/1/cancel", "/v1/tasks/t/1/input"})
    service.enqueue("POST", path, FakeService::Response::json(503, R"({"error":{}})"));
  service.enqueue("POST", "/v1/tasks", FakeService::Response::json(503, R"({"error":{}})"));
  // Moves the fake clock on while the call is awaited, so a retry that was waiting on a delay
  // would get its chance to be sent.
  const auto advance = [this] { clock->advance(2s); };
  EXPECT_THROW(await(api()->cancel("t/1"), advance), ApiException);
  EXPECT_THROW(await(api()->input("t/1", Json{{"kind", "back"}}), advance), ApiException);
  EXPECT_THROW(await(api()->start("g", "https://x", {}, std::nullopt), advance), ApiException);
  EXPECT_EQ(service.count("POST", "/v1/tasks/t/1/cancel"), 1);
  EXPECT_EQ(service.count("POST", "/v1/tasks"), 1);
}

TEST_F(TasksApiTest, TheOtherCallsHitTheirPaths) {
  // The id has a space in it on purpose, to show how it is escaped in a path.
  const Json t = tasks.addTask({{"id", "t 1"}, {"conversationId", "c1"}});
  await(api()->tap("t 1", 0.25, 0.5));
  await(api()->signIn("t 1", "phone", QStringLiteral("98765")));
  await(api()->signIn("t 1", "google", std::nullopt));
  await(api()->handback("t 1"));
  const auto signIns = service.requestsTo("POST", "/v1/tasks/t 1/sign-in");
  ASSERT_EQ(signIns.size(), 2u);
  EXPECT_EQ(signIns[0].body, R"({"method":"phone","phone":"98765"})");
  // With no phone number the key is left out, not sent as null.
  EXPECT_EQ(signIns[1].body, R"({"method":"google"})");
  EXPECT_EQ(service.requestsTo("POST", "/v1/tasks/t 1/tap")[0].body, R"({"x":0.25,"y":0.5})");
  // The fake service looks requests up by the readable path, while target keeps the path as sent,
  // with the space as %20.
  EXPECT_EQ(service.requestsTo("POST", "/v1/tasks/t 1/tap")[0].target, "/v1/tasks/t%201/tap");
}

TEST_F(TasksApiTest, LatestAndGetReadWhatTheyCan) {
  EXPECT_EQ(await(api()->latest("c1")), std::nullopt);  // an empty list
  service.enqueue("GET", "/v1/tasks", FakeService::Response::json(200, R"([{"id":"t"}])"));
  // The list has to come inside an object; a bare array reads as no task rather than as an error.
  EXPECT_EQ(await(api()->latest("c1")), std::nullopt);  // a bare list
  tasks.addTask({{"id", "old"}, {"conversationId", "c1"}});
  // Added last, so it is the newest of the two and the one latest must pick.
  tasks.addTask({{"id", "new"}, {"conversationId", "c1"}});
  const auto newest = await(api()->latest("c1"));
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->id, "new");
  // The last request, because the two calls above asked the same path.
  const auto asked = service.requestsTo("GET", "/v1/tasks").back();
  EXPECT_EQ(asked.queryValue("conversationId"), "c1");
  EXPECT_EQ(asked.queryValue("limit"), "1");

  const TaskSnapshot bare = await(api()->get("new"));
  EXPECT_EQ(bare.task.id, "new");
  EXPECT_TRUE(bare.steps.isEmpty());
  tasks.addStep("new", {{"step", 1}, {"frameId", "f1"}});
  // The queued reply takes the place of the stored task. Of its three steps the text "junk" is
  // dropped and the two objects stay.
  service.enqueue("GET", "/v1/tasks/new",
                  FakeService::Response::json(
                      200, R"({"task":{"id":"new"},"steps":[{"step":1},"junk",{"step":2}]})"));
  EXPECT_EQ(await(api()->get("new")).steps.size(), 2);
  service.enqueue("GET", "/v1/tasks/new", FakeService::Response::json(200, R"({"task":"x"})"));
  // A bad step is passed over, but a task that isn't an object leaves nothing to show, so the
  // whole read fails.
  EXPECT_THROW(await(api()->get("new")), FormatError);
  try {
    await(api()->get("missing"));
    // Reached if nothing was thrown; without it the test would pass when a missing task was read
    // quietly.
    FAIL();
  } catch (const ApiException& e) {
    EXPECT_EQ(e.status(), 404);
  }
}

}  // namespace
