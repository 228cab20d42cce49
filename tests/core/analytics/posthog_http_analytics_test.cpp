/*
 * Drives the batching HTTP client against a local fake server and a clock moved by hand, so that
 * sends, failures and time-outs happen when a test asks for them. Captured events wait in a queue;
 * a flush takes them out and posts them as one batch, and some failures put them back in front.
 * Tests look at both ends: the queue for what still waits and the server's requests for what left.
 * Held replies keep a send in flight while more events arrive, and the event loop has to run
 * before network results show.
 */
#include "core/analytics/posthog_http_analytics.h"

#include <gtest/gtest.h>

#include <QUuid>

#include "core/analytics/posthog_payloads.h"
#include "core/utils/log.h"
#include "fake_clock.h"
#include "fake_service.h"
#include "run_until.h"

namespace {

constexpr auto kBatchPath = "/batch/";

// A reply that waits until the test calls releaseHeld().
FakeService::Response held(int status) {
  auto response = FakeService::Response::json(status, "{}");
  response.hold = true;
  return response;
}

class PostHogTest : public ::testing::Test {
 protected:
  FakeService service;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<QNetworkAccessManager> http = std::make_shared<QNetworkAccessManager>();
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
  Json base = posthog::baseProperties(AppPlatform::linux, {"1.4.0", "27"});
  // Has to stay below the other members: make() reads service, base, prefs, http and clock, and
  // members are initialised in the order they are declared.
  std::unique_ptr<PostHogHttpAnalytics> analytics = make();

  // An empty host means the fixture's own fake server. Each client built here shares the same
  // preferences, so a second one acts like the next run of the app.
  std::unique_ptr<PostHogHttpAnalytics> make(QString host = {}) {
    return std::make_unique<PostHogHttpAnalytics>(
        AnalyticsConfig{"phc_test", host.isEmpty() ? service.baseUrl() : host}, base, prefs, http,
        clock);
  }

  // Names of the events still queued, oldest first.
  QStringList queuedNames() const {
    QStringList names;
    for (const auto& e : analytics->queued()) names.append(toQString(e["event"]));
    return names;
  }

  std::vector<Json> sentBatches() const {
    std::vector<Json> batches;
    for (const auto& r : service.requestsTo("POST", kBatchPath))
      batches.push_back(Json::parse(r.body));
    return batches;
  }
  static QStringList namesIn(const Json& batch) {
    QStringList names;
    for (const auto& e : batch["batch"]) names.append(toQString(e["event"]));
    return names;
  }

  // The upper bound is excluded: ("e", 0, 20) captures the twenty events e0 to e19.
  void captureNumbered(const QString& prefix, int from, int to) {
    for (int i = from; i < to; ++i) analytics->capture(prefix + QString::number(i));
  }
  // An ASSERT inside a helper ends only the helper. The test is marked as failed, but its
  // remaining lines still run.
  void waitUntilIdle() {
    ASSERT_TRUE(runUntil([&] { return !analytics->sending(); }));
  }
  // A request counts as soon as it arrives, even while its reply is held, so a test can wait here
  // for a batch that is still in flight.
  void waitForRequests(int n) {
    ASSERT_TRUE(runUntil([&] { return service.count("POST", kBatchPath) >= n; }));
  }
};

}  // namespace

TEST_F(PostHogTest, PostsTheBatchFormatWithOnlyItsContentType) {
  service.enqueue("POST", kBatchPath, FakeService::Response::json(200, "{}"));
  // The event brings its own $os to show that it replaces the base value, while the new key,
  // source, goes to the end.
  analytics->capture("opened_thread", Json{{"$os", "Plan 9"}, {"source", "drawer"}});
  await(analytics->flush());

  const auto requests = service.requestsTo("POST", kBatchPath);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_FALSE(requests[0].hasHeader("Authorization"));
  EXPECT_FALSE(requests[0].hasHeader("X-Brivo-Caps"));

  const QString anon = analytics->anonymousId();
  // The event's own properties lie over the base ones, which keep their order.
  const Json expected = Json::parse(R"({"api_key":"phc_test","batch":[{
      "event":"opened_thread","distinct_id":")" +
                                    toStd(anon) + R"(",
      "timestamp":"2026-03-05T09:07:00.000Z",
      "properties":{"$lib":"brivo-http","$os":"Plan 9","$device_type":"Desktop",
                    "$app_version":"1.4.0","$app_build":"27","source":"drawer"}}]})");
  EXPECT_EQ(Json::parse(requests[0].body), expected);
  EXPECT_TRUE(analytics->queued().empty());
}

TEST_F(PostHogTest, FlushesOnTheTwentiethEventAndEveryTenSeconds) {
  using namespace std::chrono_literals;
  service.on("POST", kBatchPath,
             [](const auto&) { return FakeService::Response::json(200, "{}"); });
  // Nineteen events, e0 to e18, stay one short of a full batch. The event loop then gets a turn,
  // so that a send started too early would show in the count.
  captureNumbered("e", 0, 19);
  QCoreApplication::processEvents();
  EXPECT_EQ(service.count("POST", kBatchPath), 0);
  // The twentieth event starts the send by itself; nothing here calls flush().
  analytics->capture("e19");
  waitForRequests(1);
  waitUntilIdle();
  EXPECT_EQ(namesIn(sentBatches().at(0)).size(), 20);

  analytics->capture("late");
  // The fake clock has not moved until now, so 9 s leaves the periodic flush one second short and
  // the next advance makes it due.
  clock->advance(9s);
  QCoreApplication::processEvents();
  EXPECT_EQ(service.count("POST", kBatchPath), 1);
  clock->advance(1s);
  waitForRequests(2);
  EXPECT_EQ(namesIn(sentBatches().at(1)), QStringList{"late"});
}

TEST_F(PostHogTest, AnEmptyQueueSendsNothing) {
  await(analytics->flush());
  EXPECT_EQ(service.count("POST", kBatchPath), 0);
}

TEST_F(PostHogTest, The501stQueuedEventDropsTheOldest) {
  // The first 20 leave in a batch that stays in flight, so the rest pile up in the queue.
  service.enqueue("POST", kBatchPath, held(200));
  captureNumbered("e", 0, 20);
  waitForRequests(1);
  // These captures fill the queue exactly to its limit of 500. The 20 events in flight don't count
  // towards it.
  captureNumbered("q", 0, 500);
  EXPECT_EQ(analytics->queued().size(), 500u);
  EXPECT_EQ(queuedNames().front(), "q0");

  // The newest event is always let in and the oldest waiting one, q0, makes room for it.
  analytics->capture("q500");
  EXPECT_EQ(analytics->queued().size(), 500u);
  EXPECT_EQ(queuedNames().front(), "q1");
  EXPECT_EQ(queuedNames().back(), "q500");
  EXPECT_EQ(service.count("POST", kBatchPath), 1);  // joined the send in flight
  // Lets the held batch finish before the fixture is torn down.
  service.releaseHeld();
  waitUntilIdle();
}

TEST_F(PostHogTest, AFailedBatchComesBackInFrontOfNewEventsInItsOwnOrder) {
  service.enqueue("POST", kBatchPath, held(503));
  analytics->capture("a");
  analytics->capture("b");
  analytics->capture("c");
  // The flush takes a, b and c out of the queue, so n1 to n5 are captured into an empty one. The
  // 503 then has to put the batch back ahead of them, or later sends would be out of order.
  auto flushing = analytics->flush();
  waitForRequests(1);
  captureNumbered("n", 1, 6);
  service.releaseHeld();
  await(std::move(flushing));
  EXPECT_EQ(queuedNames(), (QStringList{"a", "b", "c", "n1", "n2", "n3", "n4", "n5"}));
}

TEST_F(PostHogTest, PuttingBackOverTheLimitDropsTheOldestFromTheFront) {
  service.enqueue("POST", kBatchPath, held(500));
  captureNumbered("e", 0, 20);
  waitForRequests(1);
  captureNumbered("q", 0, 490);
  service.releaseHeld();
  waitUntilIdle();
  // 20 back in front of 490 is 510: the ten oldest of the failed batch go.
  EXPECT_EQ(analytics->queued().size(), 500u);
  // The batch was e0 to e19. With e0 to e9 dropped, e10 to e19 fill positions 0 to 9 and q0
  // follows at 10.
  EXPECT_EQ(queuedNames().front(), "e10");
  EXPECT_EQ(queuedNames().at(9), "e19");
  EXPECT_EQ(queuedNames().at(10), "q0");
}

struct StatusCase {
  int status;
  // Whether the events are back in the queue once the flush has ended.
  bool kept;
};

// Joins the parameter interface to the existing fixture, so each status runs with a fresh server,
// queue and preferences.
class PostHogStatusTest : public PostHogTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(PostHogStatusTest, KeepsTheBatchOnlyForTheEndpointsOwnTrouble) {
  service.enqueue("POST", kBatchPath, FakeService::Response::json(GetParam().status, "{}"));
  analytics->capture("a");
  analytics->capture("b");
  await(analytics->flush());
  EXPECT_EQ(queuedNames(), GetParam().kept ? QStringList({"a", "b"}) : QStringList());
}

// A 4xx reply drops the batch, since the same content would be refused again and block what comes
// after it. A 5xx reply keeps it for another try. 499 and 500 sit on either side of that border.
INSTANTIATE_TEST_SUITE_P(Statuses, PostHogStatusTest,
                         ::testing::Values(StatusCase{200, false}, StatusCase{400, false},
                                           StatusCase{413, false}, StatusCase{499, false},
                                           StatusCase{500, true}, StatusCase{503, true}));

TEST_F(PostHogTest, ABatchThatCannotBeDeliveredIsKeptAndLogged) {
  // The server lives only inside the block below, so by the time the client uses its address
  // nothing is listening there.
  QString closedAddress;
  {
    FakeService gone;
    closedAddress = gone.baseUrl();
  }
  analytics = make(closedAddress);
  // Starts after the client is built and before the flush, so the single line expected below comes
  // from the failed send.
  LogCapture log;
  analytics->capture("a");
  await(analytics->flush());
  EXPECT_EQ(queuedNames(), QStringList{"a"});
  ASSERT_EQ(log.lines().size(), 1);
  EXPECT_TRUE(log.lines().at(0).startsWith("[analytics] batch not sent, kept for later: "));
}

TEST_F(PostHogTest, ABatchWithNoAnswerTimesOutAndIsKept) {
  using namespace std::chrono_literals;
  // The reply would be a 200 but is never released, so the batch is kept because no answer came,
  // whatever the status.
  service.enqueue("POST", kBatchPath, held(200));
  LogCapture log;
  // Off the 10 s rhythm, so the time-out does not fall due together with a periodic flush.
  clock->advance(5s);
  analytics->capture("a");
  auto flushing = analytics->flush();
  waitForRequests(1);
  // Moves the fake clock by the whole time-out at once, so the test does not wait in real time.
  clock->advance(PostHogHttpAnalytics::kSendTimeout);
  await(std::move(flushing));
  EXPECT_EQ(queuedNames(), QStringList{"a"});
  EXPECT_TRUE(log.contains("[analytics] batch not sent, kept for later: timed out"));
}

TEST_F(PostHogTest, AFlushWhileSendingJoinsTheSendInFlight) {
  service.enqueue("POST", kBatchPath, held(200));
  analytics->capture("a");
  auto first = analytics->flush();
  waitForRequests(1);
  analytics->capture("b");
  auto second = analytics->flush();
  auto third = analytics->flush();
  // Gives a second request the chance to go out, so that the count of one means something.
  QCoreApplication::processEvents();
  EXPECT_EQ(service.count("POST", kBatchPath), 1);
  // A joined flush ends together with the send it joined, so it can't be ready while the reply is
  // held.
  EXPECT_FALSE(second.isReady());

  service.releaseHeld();
  // One reply completes all three flushes. Event b was captured after the batch had left, so
  // joining does not send it.
  await(std::move(first));
  await(std::move(second));
  await(std::move(third));
  EXPECT_EQ(service.count("POST", kBatchPath), 1);
  EXPECT_EQ(queuedNames(), QStringList{"b"});  // waits for the next flush
  await(analytics->flush());
  EXPECT_EQ(namesIn(sentBatches().at(1)), QStringList{"b"});
}

TEST_F(PostHogTest, KeepsTheAnonymousIdAcrossRuns) {
  const QString anon = analytics->anonymousId();
  // The identifier is a random, version 4 UUID, not one derived from the machine or the time.
  EXPECT_EQ(QUuid(anon).version(), QUuid::Random);
  EXPECT_EQ(prefs->getString(PostHogHttpAnalytics::kAnonymousIdKey), anon);
  EXPECT_EQ(analytics->distinctId(), anon);

  analytics->identify("user-7");
  // A second client on the same preferences stands for the next launch; it must find both the
  // anonymous id and the identified user there.
  auto nextRun = make();
  EXPECT_EQ(nextRun->anonymousId(), anon);
  EXPECT_EQ(nextRun->distinctId(), "user-7");
}

TEST_F(PostHogTest, IdentifyQueuesAnIdentifyEventOnEveryCall) {
  const QString anon = analytics->anonymousId();
  analytics->identify("user-7");
  analytics->identify("user-7");
  // Mind the argument order: the first object becomes $set_once and the second $set.
  analytics->identify("user-7", Json{{"first_seen", "monday"}}, Json{{"plan", "pro"}});

  ASSERT_EQ(queuedNames(), (QStringList{"$identify", "$identify", "$identify"}));
  const auto& q = analytics->queued();
  EXPECT_EQ(q[0]["distinct_id"], "user-7");
  // Without person properties the event has just the base ones and the anonymous id, which links
  // earlier anonymous events to the user. $set and $set_once are left out, not sent empty.
  Json bare = base;
  bare["$anon_distinct_id"] = toStd(anon);
  EXPECT_EQ(q[0]["properties"], bare);
  EXPECT_EQ(q[1]["properties"], bare);
  Json full = bare;
  full["$set"] = {{"plan", "pro"}};
  full["$set_once"] = {{"first_seen", "monday"}};
  EXPECT_EQ(q[2]["properties"], full);
  EXPECT_EQ(prefs->getString(PostHogHttpAnalytics::kDistinctIdKey), "user-7");
}

TEST_F(PostHogTest, SetPersonPropertiesQueuesASetEvent) {
  analytics->setPersonProperties(Json{{"connected_apps_count", 2}});
  ASSERT_EQ(queuedNames(), QStringList{"$set"});
  // The properties sit under a $set key inside an event that is also named $set.
  EXPECT_EQ(analytics->queued()[0]["properties"]["$set"], (Json{{"connected_apps_count", 2}}));
}

TEST_F(PostHogTest, ResetFlushesThenStartsANewAnonymousIdentity) {
  service.on("POST", kBatchPath,
             [](const auto&) { return FakeService::Response::json(200, "{}"); });
  const QString oldAnon = analytics->anonymousId();
  analytics->identify("user-7");
  analytics->capture("before");
  // The order inside reset matters: waiting events leave first and still carry user-7, and only
  // then does the identity change.
  await(analytics->reset());

  ASSERT_EQ(service.count("POST", kBatchPath), 1);
  const Json sent = sentBatches().at(0);
  EXPECT_EQ(namesIn(sent), (QStringList{"$identify", "before"}));
  EXPECT_EQ(sent["batch"][1]["distinct_id"], "user-7");

  const QString newAnon = analytics->anonymousId();
  EXPECT_NE(newAnon, oldAnon);
  // With the stored user id removed, the distinct id falls back to the new anonymous one.
  EXPECT_EQ(analytics->distinctId(), newAnon);
  EXPECT_EQ(prefs->getString(PostHogHttpAnalytics::kAnonymousIdKey), newAnon);
  EXPECT_FALSE(prefs->contains(PostHogHttpAnalytics::kDistinctIdKey));

  analytics->capture("after");
  EXPECT_EQ(analytics->queued().back()["distinct_id"], toStd(newAnon));
}

TEST_F(PostHogTest, UncaughtErrorsAndScreensUseTheReservedEvents) {
  analytics->captureUncaught({std::make_exception_ptr(std::out_of_range("index 9")), "at main()"});
  // An empty stack trace leaves its key out altogether, as checked below.
  analytics->captureUncaught({std::make_exception_ptr(std::runtime_error("boom")), QString()});
  analytics->captureScreen("Settings");

  const auto& q = analytics->queued();
  ASSERT_EQ(queuedNames(), (QStringList{"$exception", "$exception", "$screen"}));
  EXPECT_EQ(q[0]["properties"]["$exception_list"], Json::parse(R"([{"type":"std::out_of_range",
      "value":"index 9","mechanism":{"handled":false,"synthetic":false}}])"));
  EXPECT_EQ(q[0]["properties"]["$exception_stack_trace_raw"], "at main()");
  EXPECT_FALSE(q[1]["properties"].contains("$exception_stack_trace_raw"));
  EXPECT_EQ(q[2]["properties"]["$screen_name"], "Settings");
}
