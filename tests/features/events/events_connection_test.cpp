/*
 * Runs a real EventsConnection against a fake service and a fake clock and checks the life of the
 * stream: connecting, resuming from the last sequence number, backing off, refreshing tokens and
 * stopping. The connection reports through callbacks that the fixture records as events, ready
 * signals and status changes. Network steps need the event loop to turn, so tests wait for a
 * condition with runUntil or for a retry pause with waitForPause, and then advance the clock.
 * Advancing before the pause has begun would leave the retry timer unexpired.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "core/utils/json.h"
#include "core/utils/json_limits.h"
#include "core/utils/log.h"
#include "events_fixture.h"

namespace {

class EventsConnectionTest : public EventsServiceFixture {
 protected:
  std::vector<AppEvent> events;
  std::vector<std::pair<bool, bool>> readies;
  std::vector<EventsStatus> statuses;
  // Read through a callback each time it is needed, so a test can change it after the connection
  // is built.
  double jitter = 0.0;
  std::function<void(const AppEvent&)> onEvent;
  // The callbacks write to the members above. Those are declared first and so destroyed last,
  // after the fixture's hold on the connection is gone.
  std::shared_ptr<EventsConnection> connection = std::make_shared<EventsConnection>(
      api,
      [this](const AppEvent& e) {
        // Recorded before the hook runs, so an event whose hook throws still counts as received.
        events.push_back(e);
        if (onEvent) onEvent(e);
      },
      [this](bool resumed, bool resync) { readies.emplace_back(resumed, resync); },
      [this](EventsStatus s) { statuses.push_back(s); }, [this] { return jitter; });

  // Stopping here, before the members go, keeps a late callback from writing to a fixture that is
  // being destroyed.
  ~EventsConnectionTest() override { connection->stop(); }

  bool connectedTimes(int n) {
    return runUntil([&] {
      return stream->connections() >= n && connection->status() == EventsStatus::connected;
    });
  }
  bool received(size_t n) {
    return runUntil([&] { return events.size() >= n; });
  }
  // Counts each request for the stream, refused ones included, unlike stream->connections(), which
  // counts connections that were opened.
  int attempts() { return service.count("GET", "/v1/events"); }
};

// The sequence numbers arrive as 5, 3, 7. All three are handed on, but the remembered number only
// rises, so the next request asks for what follows 7.
TEST_F(EventsConnectionTest, SendsItsOwnHeadersAndResumesFromTheHighestSeq) {
  using namespace std::chrono_literals;
  connection->start();
  ASSERT_TRUE(connectedTimes(1));
  stream->push(sse(eventJson(5)) + sse(eventJson(3)) + sse(eventJson(7)));
  ASSERT_TRUE(received(3));
  EXPECT_EQ(connection->lastSeq(), 7);  // 3 is still handed on
  EXPECT_EQ(events[1].seq, 3);

  const auto first = service.requestsTo("GET", "/v1/events").at(0);
  EXPECT_EQ(first.header("Authorization"), "Bearer tok-1");
  EXPECT_EQ(first.header("Accept"), "text/event-stream");
  EXPECT_EQ(first.header("Cache-Control"), "no-cache");
  EXPECT_FALSE(first.hasHeader("X-Brivo-Caps"));

  stream->drop();
  EXPECT_EQ(waitForPause(), 1s);  // after an accepted connection
  EXPECT_EQ(connection->status(), EventsStatus::reconnecting);
  clock->advance(1s);
  ASSERT_TRUE(connectedTimes(2));
  // The first request carries no position at all; the second carries "7".
  EXPECT_EQ(attemptSinces(), (std::vector<std::optional<std::string>>{std::nullopt, "7"}));
  EXPECT_EQ(statuses, (std::vector{EventsStatus::connecting, EventsStatus::connected,
                                   EventsStatus::reconnecting, EventsStatus::connected}));
}

// The first ready has head 0, and the next request then sends "0": a known position of zero is not
// the same as having none. The second has head 12, which becomes the new position.
TEST_F(EventsConnectionTest, ReadyRaisesTheSeqToItsHeadAndSaysWhetherItResumed) {
  using namespace std::chrono_literals;
  connection->start();
  ASSERT_TRUE(connectedTimes(1));
  stream->push(sse(readyJson(0, true)));
  ASSERT_TRUE(runUntil([&] { return readies.size() == 1; }));
  EXPECT_EQ(readies[0], std::make_pair(false, true));
  EXPECT_EQ(connection->lastSeq(), 0);
  EXPECT_TRUE(events.empty());  // "ready" is never dispatched

  stream->drop();
  ASSERT_TRUE(waitForPause());
  clock->advance(1s);
  ASSERT_TRUE(connectedTimes(2));
  // Two traps in one frame: resync is the text "true" and not a boolean, and the envelope's seq 99
  // differs from the head.
  stream->push(sse(R"({"seq":99,"type":"ready","data":{"head":12,"resync":"true"}})"));
  ASSERT_TRUE(runUntil([&] { return readies.size() == 2; }));
  EXPECT_EQ(readies[1], std::make_pair(true, false));  // only JSON true asks for a resync
  EXPECT_EQ(connection->lastSeq(), 12);                // the envelope's own seq is not used
  EXPECT_EQ(stream->sinces().at(1), "0");
}

// Two unreadable frames and one failing handler come ahead of a good event. Each is logged, the
// position still reaches 3 and the connection stays up.
TEST_F(EventsConnectionTest, BadFramesAndFailingHandlersAreLoggedAndTheStreamGoesOn) {
  LogCapture log;
  onEvent = [](const AppEvent& e) {
    if (e.seq == 2) throw std::runtime_error("boom");
  };
  connection->start();
  ASSERT_TRUE(connectedTimes(1));
  stream->push(sse("[1]") + sse("{nope") + sse(eventJson(2, "task.step")) + sse(eventJson(3)));
  ASSERT_TRUE(received(2));
  EXPECT_TRUE(
      log.contains("[events] unreadable frame: FormatError: Expected a JSON object, got array"));
  EXPECT_TRUE(log.contains("[events] unreadable frame: FormatError: Invalid JSON in the event"));
  EXPECT_TRUE(log.contains("[events] handler failed for task.step: std::runtime_error: boom"));
  EXPECT_EQ(connection->lastSeq(), 3);
  EXPECT_EQ(connection->status(), EventsStatus::connected);
}

TEST_F(EventsConnectionTest, AnEventTooLargeToReadWholeIsHandedOnAsAnOutline) {
  LogCapture log;
  connection->start();
  ASSERT_TRUE(connectedTimes(1));
  // One value more than the limit, so the frame is well-formed but too large to read whole.
  const std::string values = "[" + QByteArray("0,").repeated(kMaxJsonValues).toStdString() + "0]";
  stream->push(
      sse(R"({"seq":6,"type":"call.updated","data":{"id":"c1","transcript":)" + values + "}}") +
      sse(eventJson(7)));
  ASSERT_TRUE(received(2));
  EXPECT_TRUE(events[0].tooLarge);
  EXPECT_EQ(events[0].type, "call.updated");
  EXPECT_EQ(readString(events[0].data, "id"), "c1");
  EXPECT_FALSE(events[1].tooLarge);
  // The large event and the one after it both count towards the position, so a reconnect would not
  // ask for them again.
  EXPECT_EQ(connection->lastSeq(), 7);
  EXPECT_TRUE(log.contains("[events] event too large: call.updated; reloading what it is about"));
  EXPECT_FALSE(log.contains("unreadable frame"));
}

// The frame is longer than the parser's limit and is thrown away as it arrives. What it held is
// unknown, so a resync is asked for, on the same connection and without marking it as resumed.
TEST_F(EventsConnectionTest, AnOversizedFrameIsSkippedAndAsksForAResync) {
  LogCapture log;
  connection->start();
  ASSERT_TRUE(connectedTimes(1));
  // However the frame is cut into chunks on the way, it is dropped. It crosses loopback in pieces
  // as fast as the machine allows, so the wait goes on for as long as pieces keep going out.
  const std::string frame = "data: " + std::string(SseFrameParser::kMaxTail + 10, 'x') + "\n\n";
  constexpr size_t kPiece = 256 * 1024;
  for (size_t at = 0; at < frame.size(); at += kPiece) stream->push(frame.substr(at, kPiece));
  stream->push(sse(eventJson(4)));
  // Waits for as long as more pieces go out. The loop ends when the event arrives or when a whole
  // wait passes with nothing further sent, so a stuck stream fails the test and does not hang it.
  for (int sent = -1; events.empty() && stream->sent() != sent;) {
    sent = stream->sent();
    runUntil([&] { return !events.empty() || stream->sent() != sent; });
  }
  ASSERT_TRUE(received(1));
  EXPECT_EQ(events[0].seq, 4);
  EXPECT_EQ(readies, (std::vector{std::make_pair(false, true)}));
  EXPECT_TRUE(log.contains("[events] dropped a frame larger than 16 MiB; reloading"));
  EXPECT_EQ(stream->connections(), 1);
}

// The answers are 401, 500, 401. The first leads to a token refresh, and the 500 in between does
// not clear it, so the second 401 counts as the refreshed token being refused and ends the
// session.
TEST_F(EventsConnectionTest, SecondUnauthorizedWithATokenRejectsTheSession) {
  using namespace std::chrono_literals;
  LogCapture log;
  service.enqueue("GET", "/v1/events", FakeService::Response::empty(401));
  service.enqueue("GET", "/v1/events", FakeService::Response::empty(500));
  service.enqueue("GET", "/v1/events", FakeService::Response::empty(401));
  connection->start();
  for (auto pause : {1000ms, 2000ms}) {
    EXPECT_EQ(waitForPause(), pause);
    clock->advance(pause);
  }
  ASSERT_TRUE(runUntil([&] { return connection->status() == EventsStatus::stopped; }));
  const auto sent = service.requestsTo("GET", "/v1/events");
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1].header("Authorization"), "Bearer tok-2");  // refreshed after the first 401
  EXPECT_EQ(tokens->forced, 1);
  // The rejection is read after one more turn of the event loop, since it may be delivered later
  // than the change to stopped.
  QCoreApplication::processEvents();
  EXPECT_EQ(rejections, std::vector{SessionRejection::unauthorized});
  EXPECT_EQ(connection->rejection(), SessionRejection::unauthorized);
  EXPECT_TRUE(log.contains("[events] session refused (SessionRejection.unauthorized); stopping"));
  EXPECT_EQ(clock->pendingCount(), 0);  // no further attempt

  await(connection->resume());  // a rejected stream stays down
  EXPECT_EQ(attempts(), 3);
  EXPECT_FALSE(connection->isRunning());
}

// The first 401 costs one refresh and one pause, after which the new token is accepted.
TEST_F(EventsConnectionTest, UnauthorizedThenAcceptedRefreshesWithoutRejecting) {
  refuseTokens({"tok-1"});
  connection->start();
  ASSERT_TRUE(waitForPause());
  clock->advanceToNext();
  ASSERT_TRUE(connectedTimes(1));
  EXPECT_EQ(tokens->forced, 1);
  EXPECT_EQ(service.requestsTo("GET", "/v1/events").back().header("Authorization"), "Bearer tok-2");
  // The accepted connection clears the first 401: one more is again only a refresh. The refusal
  // follows the token, not the turn, as the stream was dropped (see refuseTokens).
  stream->drop();
  ASSERT_TRUE(waitForPause());
  // The next forced refresh has to give a token that is not on the refused list, or the second
  // round would end in a rejection.
  tokens->refreshed = QStringLiteral("tok-3");
  refuseTokens({"tok-1", "tok-2"});
  clock->advanceToNext();
  ASSERT_TRUE(waitForPause());
  clock->advanceToNext();
  ASSERT_TRUE(connectedTimes(2));
  EXPECT_EQ(tokens->forced, 2);
  EXPECT_EQ(service.requestsTo("GET", "/v1/events").back().header("Authorization"), "Bearer tok-3");
  EXPECT_TRUE(rejections.empty());
}

// Without a token a 401 says nothing about a session, so it is treated as an ordinary failure: a
// refresh is tried each time and the pauses grow 1, 2, 4 s until the service accepts.
TEST_F(EventsConnectionTest, UnauthorizedWithoutATokenNeverRejects) {
  using namespace std::chrono_literals;
  tokens->token.reset();
  tokens->refreshed.reset();
  for (int i = 0; i < 3; ++i)
    service.enqueue("GET", "/v1/events", FakeService::Response::empty(401));
  connection->start();
  for (auto pause : {1000ms, 2000ms, 4000ms}) {
    EXPECT_EQ(waitForPause(), pause);
    clock->advance(pause);
  }
  ASSERT_TRUE(connectedTimes(1));
  EXPECT_FALSE(service.requestsTo("GET", "/v1/events").at(0).hasHeader("Authorization"));
  EXPECT_TRUE(rejections.empty());
  EXPECT_EQ(tokens->forced, 3);
}

// A 403 ends the session just when its body is an error object with the code waitlisted or
// account_disabled. Another code, a plain string as the error or a body that is not JSON counts as
// a passing failure and is retried after 1 s.
TEST_F(EventsConnectionTest, ForbiddenStopsOnlyForItsTwoCodes) {
  using namespace std::chrono_literals;
  struct Case {
    const char* body;
    std::optional<SessionRejection> rejection;
  };
  const Case cases[] = {
      {R"({"error":{"code":"waitlisted","message":"later"}})", SessionRejection::waitlisted},
      {R"({"error":{"code":"account_disabled"}})", SessionRejection::disabled},
      {R"({"error":{"code":"forbidden"}})", std::nullopt},
      {R"({"error":"waitlisted"})", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    rejections.clear();
    // Each case gets its own connection, because a rejected one does not start again through
    // resume.
    auto conn = std::make_shared<EventsConnection>(
        api, [](const AppEvent&) {}, [](bool, bool) {}, [](EventsStatus) {}, [] { return 0.0; });
    service.enqueue("GET", "/v1/events", FakeService::Response::json(403, c.body));
    conn->start();
    if (c.rejection) {
      ASSERT_TRUE(runUntil([&] { return conn->status() == EventsStatus::stopped; }));
      QCoreApplication::processEvents();
      EXPECT_EQ(rejections, std::vector{*c.rejection});
      EXPECT_FALSE(conn->isRunning());
    } else {
      EXPECT_EQ(waitForPause(), 1s);  // back-off, then a new attempt
      clock->advance(1s);
      ASSERT_TRUE(runUntil([&] { return conn->status() == EventsStatus::connected; }));
      EXPECT_TRUE(rejections.empty());
    }
    conn->stop();
  }
}

// The base doubles from 1 s and stops at 30 s: the fifth failure gives 16 s, and the sixth would
// give 32 s but is capped. Forty failures check that the doubling does not overflow. Jitter adds
// up to 30 percent, so three failures with 0.5 give 4000 * 1.15 = 4600 ms.
TEST(EventsBackoff, StaysWithinBaseAndThirtyPercentMore) {
  struct Case {
    int failures;
    qint64 baseMs;
  };
  for (const auto& c : {Case{1, 1000}, Case{2, 2000}, Case{3, 4000}, Case{4, 8000}, Case{5, 16000},
                        Case{6, 30000}, Case{7, 30000}, Case{40, 30000}}) {
    EXPECT_EQ(EventsConnection::backoff(c.failures, 0.0).count(), c.baseMs) << c.failures;
    EXPECT_EQ(EventsConnection::backoff(c.failures, 0.5).count(), c.baseMs * 115 / 100);
    const auto top = EventsConnection::backoff(c.failures, 0.999999).count();
    EXPECT_LE(top, c.baseMs * 13 / 10);
    // A jitter just below 1 may round down to a millisecond under the full 30 percent.
    EXPECT_GE(top, c.baseMs * 13 / 10 - 1);
  }
}

TEST_F(EventsConnectionTest, FailuresBackOffWithJitterFromTheInjectedSource) {
  using namespace std::chrono_literals;
  jitter = 0.5;
  for (int i = 0; i < 3; ++i)
    service.enqueue("GET", "/v1/events", FakeService::Response::empty(502));
  connection->start();
  // With jitter 0.5 the pauses of 1, 2 and 4 s each grow by 15 percent.
  for (auto pause : {1150ms, 2300ms, 4600ms}) {
    EXPECT_EQ(waitForPause(), pause);
    clock->advance(pause);
  }
  ASSERT_TRUE(connectedTimes(1));
  // Never connected before: connecting while trying, reconnecting while pausing.
  EXPECT_EQ(statuses, (std::vector{EventsStatus::connecting, EventsStatus::reconnecting,
                                   EventsStatus::connecting, EventsStatus::reconnecting,
                                   EventsStatus::connecting, EventsStatus::reconnecting,
                                   EventsStatus::connecting, EventsStatus::connected}));
}

// The keep-alive comment at 44 s carries no event but restarts the 45 s watch. At 88 s the stream
// is therefore still up, and at 89 s the silence is complete.
TEST_F(EventsConnectionTest, SilenceOf45SecondsReconnectsAndKeepAlivesCount) {
  using namespace std::chrono_literals;
  LogCapture log;
  connection->start();
  ASSERT_TRUE(connectedTimes(1));
  clock->advance(44s);
  stream->push(": keep-alive\n\n");
  // Waits until the watch has been set anew. Advancing the clock before the comment was read would
  // let the old watch expire one second later.
  ASSERT_TRUE(
      runUntil([&] { return clock->pendingDelays() == std::vector<Clock::Duration>{45s}; }));
  clock->advance(44s);
  EXPECT_EQ(connection->status(), EventsStatus::connected);
  EXPECT_FALSE(log.contains("[events] 45s of silence"));

  clock->advance(1s);
  EXPECT_TRUE(log.contains("[events] 45s of silence"));
  EXPECT_EQ(waitForPause(), 1s);
  // Silence on an accepted connection is not a failed attempt, so the pause stays at its shortest.
  EXPECT_EQ(connection->failureCount(), 0);
  clock->advance(1s);
  ASSERT_TRUE(connectedTimes(2));
}

// Six pauses run out and the seventh is cut short, so the eighth attempt starts without the clock
// moving. The failure count is back at zero afterwards, and a later failure would begin with the
// short pause again.
TEST_F(EventsConnectionTest, ReconnectNowCutsALongPauseShort) {
  using namespace std::chrono_literals;
  for (int i = 0; i < 7; ++i)
    service.enqueue("GET", "/v1/events", FakeService::Response::empty(503));
  connection->start();
  for (auto pause : {1s, 2s, 4s, 8s, 16s, 30s}) {
    ASSERT_EQ(waitForPause(), pause);
    clock->advance(pause);
  }
  ASSERT_EQ(waitForPause(), 30s);
  EXPECT_EQ(connection->failureCount(), 7);
  connection->reconnectNow();
  ASSERT_TRUE(connectedTimes(1));
  EXPECT_EQ(connection->failureCount(), 0);
  EXPECT_EQ(attempts(), 8);
}

// The new connection carries the position reached on the old one, so the switch loses no events.
TEST_F(EventsConnectionTest, ReconnectNowWhileConnectedOpensANewConnectionAtOnce) {
  connection->start();
  ASSERT_TRUE(connectedTimes(1));
  stream->push(sse(eventJson(9)));
  ASSERT_TRUE(received(1));
  connection->reconnectNow();
  ASSERT_TRUE(connectedTimes(2));
  EXPECT_EQ(stream->sinces().back(), "9");
}

TEST_F(EventsConnectionTest, ReconnectNowWhileStoppedDoesNothing) {
  connection->reconnectNow();
  QCoreApplication::processEvents();
  EXPECT_FALSE(connection->isRunning());
  EXPECT_EQ(attempts(), 0);
  EXPECT_TRUE(statuses.empty());
}

// The service takes the request but holds its answer back. After 20 s the attempt is given up and
// handled like other failures, with a 1 s pause.
TEST_F(EventsConnectionTest, NoHeadWithin20SecondsIsAFailedAttempt) {
  using namespace std::chrono_literals;
  LogCapture log;
  service.enqueue("GET", "/v1/events", FakeService::Response{200, "", "", {}, true});
  connection->start();
  ASSERT_TRUE(runUntil([&] { return attempts() == 1; }));
  clock->advance(20s);
  EXPECT_EQ(waitForPause(), 1s);
  EXPECT_TRUE(log.contains("[events] connection error: AttemptError: no answer within 20 s"));
  // Lets the held answer go so that the fake service is not left with an open request.
  service.releaseHeld();
}

// Stopping on purpose during the wait is not an error: nothing is logged, and the pending timer is
// cancelled too.
TEST_F(EventsConnectionTest, StopWhileWaitingForTheHeadEndsQuietly) {
  LogCapture log;
  service.enqueue("GET", "/v1/events", FakeService::Response{200, "", "", {}, true});
  connection->start();
  ASSERT_TRUE(runUntil([&] { return attempts() == 1; }));
  connection->stop();
  ASSERT_TRUE(runUntil([&] { return clock->pendingCount() == 0; }));
  EXPECT_EQ(connection->status(), EventsStatus::stopped);
  EXPECT_FALSE(log.contains("[events] connection error"));
  service.releaseHeld();
}

struct ResumeCase {
  const char* name;
  // Seconds from now until the token expires; a negative number means that it already has.
  qint64 expiresInSeconds;
  // How many forced refreshes resume should make before it connects.
  int forced;
};

class EventsResume : public EventsConnectionTest,
                     public ::testing::WithParamInterface<ResumeCase> {};

// The line lies at 300 s: a token with 299 s left is refreshed first, one with 301 s is used as it
// is, and an expired one is refreshed as well. In each case the stream then starts.
TEST_P(EventsResume, RefreshesATokenCloseToExpiryFirst) {
  tokens->token = tokenExpiringAt(clock->now().addSecs(GetParam().expiresInSeconds));
  tokens->refreshed = tokens->token;
  await(connection->resume());
  EXPECT_EQ(tokens->forced, GetParam().forced);
  EXPECT_TRUE(connection->isRunning());
  ASSERT_TRUE(connectedTimes(1));
}

INSTANTIATE_TEST_SUITE_P(Expiry, EventsResume,
                         ::testing::Values(ResumeCase{"In299s", 299, 1},
                                           ResumeCase{"In301s", 301, 0},
                                           ResumeCase{"Expired", -10, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A refresh that does not finish must not keep the stream down: after 20 s resume goes on and
// starts the connection anyway.
TEST_F(EventsConnectionTest, ResumeGivesUpOnASlowRefreshAfter20Seconds) {
  using namespace std::chrono_literals;
  tokens->token = tokenExpiringAt(clock->now().addSecs(10));
  tokens->refreshGate = std::make_shared<OneShot>();
  bool done = false;
  // The coroutine uses the captures stored in this lambda object, so `body` has to stay alive
  // until the coroutine has finished; calling a temporary lambda would leave it with dangling
  // references.
  auto body = [&]() -> QCoro::Task<> {
    co_await connection->resume();
    done = true;
  };
  auto resuming = body();
  QCoreApplication::processEvents();
  EXPECT_FALSE(done);
  clock->advance(20s);
  ASSERT_TRUE(runUntil([&] { return done; }));
  EXPECT_TRUE(connection->isRunning());
  // Opened at the end so that the refresh still waiting on the gate can finish.
  tokens->refreshGate->complete();
}

// The stop arrives while resume is waiting for the refresh. When the wait ends, resume has to
// notice this and return without connecting, which is why no request is ever sent.
TEST_F(EventsConnectionTest, StopDuringASlowResumeKeepsTheStreamDown) {
  tokens->token = tokenExpiringAt(clock->now().addSecs(10));
  tokens->refreshGate = std::make_shared<OneShot>();
  bool done = false;
  auto body = [&]() -> QCoro::Task<> {
    co_await connection->resume();
    done = true;
  };
  auto resuming = body();
  QCoreApplication::processEvents();
  connection->stop();
  tokens->refreshGate->complete();
  ASSERT_TRUE(runUntil([&] { return done; }));
  EXPECT_FALSE(connection->isRunning());
  EXPECT_EQ(connection->status(), EventsStatus::stopped);
  EXPECT_EQ(attempts(), 0);
}

// The token used here is not close to expiry as resume sees it, so the stream reconnects without a
// forced refresh and without a pause.
TEST_F(EventsConnectionTest, ResumeWhileRunningReconnectsAtOnce) {
  connection->start();
  ASSERT_TRUE(connectedTimes(1));
  await(connection->resume());
  ASSERT_TRUE(connectedTimes(2));
  EXPECT_EQ(tokens->forced, 0);
}

TEST(EventsStatus, TextForm) {
  EXPECT_EQ(eventsStatusName(EventsStatus::reconnecting), "EventsStatus.reconnecting");
  EXPECT_EQ(eventsStatusName(EventsStatus::stopped), "EventsStatus.stopped");
}

}  // namespace
