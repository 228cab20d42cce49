/*
 * Tests ApiClient against a local fake service: what it sends, when it retries or refreshes the
 * token, and how replies and failures become Json, ApiException or NetworkException. Requests
 * travel over a real QNetworkAccessManager, but retry waits and deadlines run on a fake clock.
 * Calls expected to finish go through run(), which jumps over the retry waits and notes them in
 * waits; calls to be watched midway go through startUntilSent(), after which the test moves the
 * clock itself. Session rejections reach the fixture through the callback given to the client.
 */
#include "core/network/api_client.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QUrlQuery>
#include <chrono>

#include "core/auth/session_presence.h"
#include "core/network/transport_failure.h"
#include "core/utils/json.h"
#include "core/utils/json_limits.h"
#include "cpu_time.h"
#include "fake_clock.h"
#include "fake_service.h"
#include "run_until.h"

namespace {

// A token source the test scripts: the token it answers, what a forced refresh gives, or a
// failure.
class ScriptedTokens : public AuthTokenProvider, public SessionPresence {
 public:
  std::optional<QString> token = QStringLiteral("tok-1");
  std::optional<QString> refreshed = QStringLiteral("tok-2");
  bool fails = false;
  bool out = false;  // nobody is signed in
  int forced = 0;

  bool signedOut() const override { return out; }

  // A forced refresh stores refreshed as the current token, so later plain calls answer it too:
  // after one refresh the source gives tok-2 until the test changes it. Clearing refreshed makes
  // the refresh yield nothing. fails is checked first, so a failing source counts no refresh.
  QCoro::Task<std::optional<QString>> idToken(bool forceRefresh) override {
    if (fails) throw std::runtime_error("token source down");
    if (forceRefresh) {
      ++forced;
      token = refreshed;
    }
    // A copy: co_return of a member would move out of it.
    std::optional<QString> answer = token;
    co_return answer;
  }
};

class ApiClientTest : public ::testing::Test {
 protected:
  FakeService service;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<ScriptedTokens> tokens = std::make_shared<ScriptedTokens>();
  std::shared_ptr<QNetworkAccessManager> http = std::make_shared<QNetworkAccessManager>();
  std::vector<SessionRejection> rejections;
  // Declared after the service, tokens, http and clock it is built from, since members are built
  // in order. The callback appends to rejections, which must also exist before a call can report.
  ApiClient client{service.baseUrl(), tokens, http, clock,
                   [this](SessionRejection r) { rejections.push_back(r); }};

  // Runs the call to its end. Retry waits are jumped over on the fake clock as soon as they
  // are the only thing pending; a 30 s deadline is never jumped over here.
  template <class T>
  T run(QCoro::Task<T> task) {
    bool finished = false;
    std::optional<std::conditional_t<std::is_void_v<T>, int, T>> result;
    std::exception_ptr error;
    // The wrapper catches the exception inside the coroutine and keeps it. It is thrown again
    // after the loop, so the test sees it as if the call were synchronous.
    auto body = [&]() -> QCoro::Task<> {
      try {
        if constexpr (std::is_void_v<T>) {
          co_await std::move(task);
          result = 0;
        } else {
          result = co_await std::move(task);
        }
      } catch (...) {
        error = std::current_exception();
      }
      finished = true;
    };
    auto running = body();
    // This limit is real time, unlike the fake clock, and turns a call that hangs into a failure
    // after ten seconds instead of a stuck test run.
    QDeadlineTimer limit(10000);
    while (!finished && !limit.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
      const auto pending = clock->pendingDelays();
      // Waits are told from deadlines by their length: 600 ms or 1200 ms is below kDeadline and is
      // jumped, the 30 s deadline of a request in flight is not. With more than one timer pending
      // nothing is jumped, because a request may still be running.
      if (!finished && pending.size() == 1 && pending.front() < ApiClient::kDeadline) {
        waits.push_back(pending.front());
        clock->advanceToNext();
      }
    }
    if (!finished) throw std::runtime_error("call did not finish");
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(*result);
  }

  // A call that succeeds or throws some other std::exception is recorded as a test failure, and
  // the stand-by exception with status 0 lets the test go on to its own checks.
  template <class T>
  ApiException runFailing(QCoro::Task<T> task) {
    try {
      run(std::move(task));
      ADD_FAILURE() << "expected an ApiException";
    } catch (const ApiException& e) {
      return e;
    } catch (const std::exception& e) {
      ADD_FAILURE() << "expected an ApiException, got: " << e.what();
    }
    return ApiException(0, std::nullopt, {});
  }

  // A call left running while the test moves the clock: its outcome once it ends.
  struct Call {
    bool finished = false;
    std::optional<Json> value;
    std::exception_ptr error;
    QCoro::Task<> running;
  };

  // Starts the call and runs the event loop until the service has seen the request.
  std::unique_ptr<Call> startUntilSent(QCoro::Task<Json> task, const std::string& method,
                                       const std::string& path) {
    auto call = std::make_unique<Call>();
    // The lambda captures nothing and takes the Call and the task as parameters: those are kept in
    // the coroutine's frame, while captures would end with the lambda object when this function
    // returns.
    const auto follow = [](Call* c, QCoro::Task<Json> t) -> QCoro::Task<> {
      try {
        c->value = co_await std::move(t);
      } catch (...) {
        c->error = std::current_exception();
      }
      c->finished = true;
    };
    call->running = follow(call.get(), std::move(task));
    EXPECT_TRUE(runUntil([&] { return service.count(method, path) > 0; }));
    return call;
  }

  std::vector<Clock::Duration> waits;
};

constexpr auto kUnavailable = R"({"error":{"message":"down"}})";

}  // namespace

TEST_F(ApiClientTest, SendsTheFrameAndDecodesJson) {
  service.enqueue("GET", "/v1/me", FakeService::Response::json(200, R"({"id":"u1","n":2.0})"));
  const Json reply = run(client.getJson("/v1/me"));
  EXPECT_EQ(reply["id"], "u1");
  const auto request = service.requestsTo("GET", "/v1/me").at(0);
  EXPECT_EQ(request.header("Accept"), "application/json");
  EXPECT_EQ(request.header("X-Brivo-Caps"),
            "screens,toggles,pills,connect,inline_points,full_card,card_style,steps,ui2");
  EXPECT_EQ(request.header("Authorization"), "Bearer tok-1");
  EXPECT_FALSE(request.hasHeader("Content-Type"));
}

TEST_F(ApiClientTest, PostWithoutBodySendsAnEmptyObject) {
  service.enqueue("POST", "/v1/x", FakeService::Response::empty(204));
  // A 204 reply has no body and comes back as null Json, not as an error. The request still
  // carries {}, so that it is valid JSON under its Content-Type.
  EXPECT_TRUE(run(client.postJson("/v1/x")).is_null());
  const auto request = service.requestsTo("POST", "/v1/x").at(0);
  EXPECT_EQ(request.body, "{}");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
}

TEST_F(ApiClientTest, HeadersTakeTheirPlaceInOrder) {
  // The caller may replace Accept and the capability list; the client's Authorization wins.
  SendOptions options;
  options.headers = {{"accept", "text/plain"},
                     {"x-brivo-caps", "none"},
                     {"authorization", "Bearer mine"},
                     {"X-Filename", "a.png"}};
  service.enqueue("GET", "/v1/h", FakeService::Response::empty(200));
  run(client.send("GET", "/v1/h", options));
  auto request = service.requestsTo("GET", "/v1/h").at(0);
  EXPECT_EQ(request.header("Accept"), "text/plain");
  EXPECT_EQ(request.header("X-Brivo-Caps"), "none");
  EXPECT_EQ(request.header("Authorization"), "Bearer tok-1");
  EXPECT_EQ(request.header("X-Filename"), "a.png");

  // Without a token the caller's own Authorization goes out.
  tokens->token.reset();
  service.enqueue("GET", "/v1/h", FakeService::Response::empty(200));
  run(client.send("GET", "/v1/h", options));
  request = service.requestsTo("GET", "/v1/h").at(1);
  EXPECT_EQ(request.header("Authorization"), "Bearer mine");
}

TEST_F(ApiClientTest, TokenSourceFailureSendsWithoutAuthorization) {
  tokens->fails = true;
  service.enqueue("GET", "/v1/me", FakeService::Response::json(200, "{}"));
  run(client.getJson("/v1/me"));
  EXPECT_FALSE(service.requestsTo("GET", "/v1/me").at(0).hasHeader("Authorization"));
}

TEST_F(ApiClientTest, NothingIsSentOnceNobodyIsSignedIn) {
  tokens->token.reset();
  // A null token alone does not stop a request, as the 401 tests below show; it is signedOut()
  // that does so here. The client makes this 401 itself, without an answer from the service, so it
  // is not reported as a session rejection.
  tokens->out = true;
  const auto error = runFailing(client.getJson("/v1/conversations/c1"));
  EXPECT_EQ(error.status(), 401);
  EXPECT_EQ(error.message(), QString::fromUtf8(kSignedOutText));
  EXPECT_TRUE(service.requests().empty());
  EXPECT_TRUE(rejections.empty());
}

TEST_F(ApiClientTest, UriLaysTheQueryOverThePathsOwn) {
  // For a name given in both places the argument wins: limit=5 in the path and 10 in the argument
  // give 10, while cursor=a, named in the path alone, stays.
  const QUrl url = client.uri("/v1/items?limit=5&cursor=a", {{"limit", "10"}, {"q", "x y"}});
  const QUrlQuery query(url);
  EXPECT_EQ(query.queryItemValue("limit"), "10");
  EXPECT_EQ(query.queryItemValue("cursor"), "a");
  EXPECT_EQ(query.queryItemValue("q", QUrl::FullyDecoded), "x y");
  EXPECT_EQ(client.uri("/v1/a?b=1").toString(), service.baseUrl() + "/v1/a?b=1");

  service.enqueue("GET", "/v1/items", FakeService::Response::json(200, "[]"));
  run(client.getJson("/v1/items?limit=5", {{"limit", "7"}, {"tag", "a+b"}}));
  const auto request = service.requestsTo("GET", "/v1/items").at(0);
  EXPECT_EQ(request.queryValue("limit"), "7");
  EXPECT_EQ(request.queryValue("tag"), "a+b");
}

TEST_F(ApiClientTest, Unauthorized401WithoutTokenReportsNothing) {
  tokens->token.reset();
  service.enqueue("GET", "/v1/me", FakeService::Response::empty(401));
  const auto error = runFailing(client.getJson("/v1/me"));
  EXPECT_EQ(error.status(), 401);
  EXPECT_EQ(error.message(), "Your session has expired. Sign in again.");
  // Gives a report posted to the event loop the chance to arrive, so that the list is not empty
  // merely because the test looked too early.
  QCoreApplication::processEvents();
  EXPECT_TRUE(rejections.empty());
  EXPECT_EQ(tokens->forced, 0);
}

TEST_F(ApiClientTest, Unauthorized401WithSameRefreshedTokenReportsOnceWithoutResend) {
  // The refresh gives back tok-1, the token just rejected. Sending it again would repeat the same
  // request, so there is one send and the rejection is reported straight away.
  tokens->refreshed = tokens->token;
  service.enqueue("GET", "/v1/me", FakeService::Response::empty(401));
  runFailing(client.getJson("/v1/me"));
  EXPECT_EQ(service.count("GET", "/v1/me"), 1);
  EXPECT_EQ(rejections, std::vector{SessionRejection::unauthorized});
}

TEST_F(ApiClientTest, Unauthorized401WhoseRefreshGivesNothingReportsNothing) {
  tokens->refreshed.reset();
  service.enqueue("GET", "/v1/me", FakeService::Response::empty(401));
  runFailing(client.getJson("/v1/me"));
  EXPECT_TRUE(rejections.empty());
}

TEST_F(ApiClientTest, Unauthorized401ResendsOnceWithFreshToken) {
  service.enqueue("GET", "/v1/me", FakeService::Response::empty(401));
  service.enqueue("GET", "/v1/me", FakeService::Response::json(200, R"({"ok":true})"));
  EXPECT_EQ(run(client.getJson("/v1/me"))["ok"], true);
  const auto sent = service.requestsTo("GET", "/v1/me");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].header("Authorization"), "Bearer tok-2");
  EXPECT_TRUE(waits.empty());  // the resend is immediate
  EXPECT_TRUE(rejections.empty());

  // A second 401 after the resend is final and reported.
  service.enqueue("GET", "/v1/you", FakeService::Response::empty(401));
  service.enqueue("GET", "/v1/you", FakeService::Response::empty(401));
  // The source now holds tok-2, so this refresh must give a third token. With refreshed left at
  // tok-2 the client would see no change and would report the first 401 without a resend.
  tokens->refreshed = QStringLiteral("tok-3");
  runFailing(client.getJson("/v1/you"));
  EXPECT_EQ(service.count("GET", "/v1/you"), 2);
  EXPECT_EQ(rejections, std::vector{SessionRejection::unauthorized});
}

TEST_F(ApiClientTest, ResendAfterRefreshKeepsBothRetries) {
  using namespace std::chrono_literals;
  service.enqueue("GET", "/v1/me", FakeService::Response::empty(401));
  for (int i = 0; i < 2; ++i)
    service.enqueue("GET", "/v1/me", FakeService::Response::json(503, kUnavailable));
  service.enqueue("GET", "/v1/me", FakeService::Response::json(200, "{}"));
  run(client.getJson("/v1/me"));
  // Four sends: the 401, the resend answered 503, and two retries, the last of which succeeds. The
  // resend uses up no retry, and the waits start at 600 ms as for a fresh call.
  EXPECT_EQ(service.count("GET", "/v1/me"), 4);
  EXPECT_EQ(waits, (std::vector<Clock::Duration>{600ms, 1200ms}));
}

TEST_F(ApiClientTest, NonIdempotentPostFailsAtOnceOn503) {
  service.enqueue("POST", "/v1/x", FakeService::Response::json(503, kUnavailable));
  // Without the final argument a POST counts as not repeatable: the client can't tell whether it
  // took effect before the 503, so it gets one send.
  const auto error = runFailing(client.postJson("/v1/x"));
  EXPECT_EQ(error.status(), 503);
  EXPECT_EQ(error.message(), "down");
  EXPECT_EQ(service.count("POST", "/v1/x"), 1);
}

TEST_F(ApiClientTest, IdempotentPostIsTriedThreeTimesWithGrowingWaits) {
  using namespace std::chrono_literals;
  for (int i = 0; i < 3; ++i)
    service.enqueue("POST", "/v1/x", FakeService::Response::json(503, kUnavailable));
  // The final true marks the POST as repeatable. Three sends have two waits between them, the
  // second twice the first, and no wait follows the last failure.
  runFailing(client.postJson("/v1/x", Json::object(), std::nullopt, true));
  EXPECT_EQ(service.count("POST", "/v1/x"), 3);
  EXPECT_EQ(waits, (std::vector<Clock::Duration>{600ms, 1200ms}));
}

TEST_F(ApiClientTest, RetriesOnlyGatewayStatuses) {
  struct Case {
    int status;
    int sends;
  };
  for (const auto& c : {Case{502, 3}, Case{503, 3}, Case{504, 3}, Case{500, 1}, Case{429, 1},
                        Case{404, 1}, Case{418, 1}}) {
    const std::string path = "/v1/status/" + std::to_string(c.status);
    // A standing answer, where enqueue() supplies one reply, so the number of sends is decided by
    // the client alone. The handler reads c by reference, which is valid for this turn of the
    // loop, the time in which the path is requested.
    service.on("GET", path, [&](const auto&) { return FakeService::Response::empty(c.status); });
    const auto error = runFailing(client.getJson(QString::fromStdString(path)));
    EXPECT_EQ(error.status(), c.status);
    EXPECT_EQ(error.message(), statusMessage(c.status));
    EXPECT_EQ(service.count("GET", path), c.sends) << c.status;
  }
}

TEST_F(ApiClientTest, QueryValuesArriveAsWritten) {
  const char* values[] = {"1+1", "100%", "50% off+tax", "a&b=c", "x#y", "é", "%2B", " lead"};
  for (const char* value : values) {
    SCOPED_TRACE(value);
    service.clearRequests();
    service.enqueue("GET", "/v1/search", FakeService::Response::json(200, "{}"));
    const QString text = QString::fromUtf8(value);
    // The text serves as a value and as a name. "%2B" must come back as those three characters, so
    // its percent sign has to be escaped as %25 on the way, and the plus in "1+1" must not turn
    // into a space.
    run(client.getJson("/v1/search?page=2", {{"q", text}, {text, "key"}}));
    const auto request = service.requestsTo("GET", "/v1/search").at(0);
    EXPECT_EQ(request.queryValue("q"), value);
    EXPECT_EQ(request.queryValue(value), "key");
    EXPECT_EQ(request.queryValue("page"), "2");
  }
}

TEST_F(ApiClientTest, AReplyLargerThanTheCapIsRefused) {
  // Four characters go to the brackets and quotes, so the whole body is exactly size bytes; with
  // kMaxReplyBytes + 1 the reply is one byte over the cap.
  const auto body = [](qint64 size) { return "[\"" + std::string(size - 4, 'x') + "\"]"; };
  const std::string overCap = body(ApiClient::kMaxReplyBytes + 1);
  // As sent it is too large; compressed on the way, its unpacking stops at the cap and the body
  // is lost.
  const std::pair<const char*, const char*> refused[] = {
      {"application/octet-stream", "The server sent a reply too large to show."},
      {"application/json", "The server sent an unreadable reply."},
  };
  for (const auto& [type, message] : refused) {
    SCOPED_TRACE(type);
    service.enqueue("GET", "/v1/big", {200, overCap, type});
    const auto error = runFailing(client.getJson("/v1/big"));
    EXPECT_EQ(error.message(), message);
  }

  // A reply of the cap's size is read whole, however well it compresses.
  for (const char* type : {"application/octet-stream", "application/json"}) {
    SCOPED_TRACE(type);
    service.enqueue("GET", "/v1/big", {200, body(ApiClient::kMaxReplyBytes), type});
    EXPECT_EQ(run(client.getJson("/v1/big"))[0].get_ref<const std::string&>().size(),
              size_t(ApiClient::kMaxReplyBytes - 4));
  }
}

// A reply over what a text from outside may hold is too large, not unreadable, and says so.
TEST(ApiClientDecode, AReplyOverTheLimitsSaysItIsTooLarge) {
  const QByteArray values = "[" + QByteArray("0,").repeated(kMaxJsonValues) + "0]";
  QByteArray members = "{";
  // Counts up to kMaxJsonMembers inclusive, which gives one member too many. The numbers used as
  // names keep the members distinct, so none can be merged with another.
  for (int i = 0; i <= kMaxJsonMembers; ++i)
    members += (i ? ",\"" : "\"") + QByteArray::number(i) + "\":0";
  members += "}";
  // Depth is treated differently from size: one level past kMaxJsonDepth is reported as
  // unreadable, like text cut short, while too many values or members are reported as too large.
  const std::pair<QByteArray, const char*> replies[] = {
      {values, "The server sent a reply too large to show."},
      {members, "The server sent a reply too large to show."},
      {QByteArray(kMaxJsonDepth + 1, '[') + QByteArray(kMaxJsonDepth + 1, ']'),
       "The server sent an unreadable reply."},
      {"{\"a\":", "The server sent an unreadable reply."},
  };
  for (const auto& [body, message] : replies) {
    try {
      ApiClient::decode({200, {}, body});
      ADD_FAILURE() << "accepted " << body.left(40).toStdString();
    } catch (const ApiException& e) {
      EXPECT_EQ(e.message(), message) << body.left(40).toStdString();
      EXPECT_EQ(describeError(e), message);
    }
  }
}

// Refusing a malformed reply costs no more than reading a good one of the same size.
TEST(ApiClientDecode, AMalformedReplyIsRefusedNoSlowerThanAGoodOneIsRead) {
  constexpr qsizetype kReply = 16 * 1024 * 1024;
  const QByteArray good = "{\"text\":\"" + QByteArray(kReply - 12, 'x') + "\"}";
  const auto goodTime = leastCpuTimeOf(3, [&] {
    EXPECT_TRUE(ApiClient::decode({200, {}, good}).is_object());
  });
  // The bodies make a reader go far before it can refuse: the invalid byte comes after the whole
  // run of x, the blank ones hold nothing but white space to skip, and the deep one opens over
  // eight million brackets before closing one.
  const std::pair<const char*, QByteArray> malformed[] = {
      {"blank", QByteArray(kReply, '\t')},
      {"blank after an opening", '[' + QByteArray(kReply - 1, '\r')},
      {"unclosed text", good.left(kReply - 2)},
      {"not UTF-8 at the end of a long text", good.left(kReply - 3) + "\xff\"}"},
      {"deep", QByteArray(kReply / 2, '[') + QByteArray(kReply / 2, ']')},
  };
  for (const auto& [name, reply] : malformed) {
    SCOPED_TRACE(name);
    const QByteArray& body = reply;  // a lambda may not capture a structured binding in clang 14
    const auto took = leastCpuTimeOf(3, [&] {
      try {
        ApiClient::decode({200, {}, body});
        ADD_FAILURE() << "accepted";
      } catch (const ApiException& e) {
        EXPECT_EQ(e.message(), "The server sent an unreadable reply.");
      }
    });
    // The limit is a multiple of the good reply's time measured in the same run, not a fixed
    // number, so it does not depend on how fast the machine is.
    EXPECT_LT(took, kAlikeCosts * goodTime)
        << "good: " << goodTime.count() << " ns, malformed: " << took.count() << " ns";
  }
}

TEST_F(ApiClientTest, ReadsTheErrorBody) {
  struct Case {
    const char* body;
    std::optional<QString> code;
    QString message;
  };
  // Code and message are read with their types checked. A number as message leaves the code usable
  // and gives "Request failed (400)."; a number as code drops the message as well, though that is
  // a proper text. An absent code does no such thing: the 503 tests still get "down" from a body
  // without one.
  const Case cases[] = {
      {R"({"error":{"code":"bad_input","message":"Name is too long.","requestId":"r1"}})",
       "bad_input", "Name is too long."},
      {R"({"error":{"code":"bad_input","message":12}})", "bad_input", "Request failed (400)."},
      {R"({"error":{"code":7,"message":"Hidden."}})", std::nullopt, "Request failed (400)."},
      {R"({"error":"plain"})", std::nullopt, "Request failed (400)."},
      {R"([1,2])", std::nullopt, "Request failed (400)."},
      {"not json", std::nullopt, "Request failed (400)."},
      {R"({"error":{"message":""}})", std::nullopt, "Request failed (400)."},
  };
  for (const auto& c : cases) {
    service.enqueue("GET", "/v1/e", FakeService::Response::json(400, c.body));
    const auto error = runFailing(client.getJson("/v1/e"));
    EXPECT_EQ(error.code(), c.code) << c.body;
    EXPECT_EQ(error.message(), c.message) << c.body;
  }
}

TEST_F(ApiClientTest, ForbiddenReportsOnlyKnownCodes) {
  struct Case {
    const char* body;
    std::optional<SessionRejection> rejection;
  };
  const Case cases[] = {
      {R"({"error":{"code":"waitlisted"}})", SessionRejection::waitlisted},
      {R"({"error":{"code":"account_disabled"}})", SessionRejection::disabled},
      {R"({"error":{"code":"forbidden"}})", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    rejections.clear();
    service.enqueue("POST", "/v1/f", FakeService::Response::json(403, c.body));
    // Marked as repeatable, so the single send shows that it is the 403, not the method, that
    // rules out a retry.
    const auto error = runFailing(client.postJson("/v1/f", Json::object(), std::nullopt, true));
    EXPECT_EQ(error.status(), 403);
    EXPECT_EQ(service.count("POST", "/v1/f"), 1);
    service.clearRequests();
    if (c.rejection)
      EXPECT_EQ(rejections, std::vector{*c.rejection}) << c.body;
    else
      EXPECT_TRUE(rejections.empty()) << c.body;
  }
}

TEST_F(ApiClientTest, DecodesEmptyNoContentAndBadReplies) {
  service.enqueue("GET", "/v1/d", FakeService::Response::empty(200));
  EXPECT_TRUE(run(client.getJson("/v1/d")).is_null());
  service.enqueue("GET", "/v1/d", FakeService::Response::json(204, ""));
  EXPECT_TRUE(run(client.getJson("/v1/d")).is_null());
  service.enqueue("GET", "/v1/d", FakeService::Response::json(200, "{nope"));
  const auto error = runFailing(client.getJson("/v1/d"));
  // The status stays 200 as the service sent it: the exchange itself succeeded, and it was the
  // body that could not be parsed.
  EXPECT_EQ(error.status(), 200);
  EXPECT_EQ(error.code(), std::nullopt);
  EXPECT_EQ(error.message(), "The server sent an unreadable reply.");
  EXPECT_EQ(service.count("GET", "/v1/d"), 3);  // an unreadable reply is not retried
}

TEST_F(ApiClientTest, JsonWithoutCharsetIsUtf8) {
  service.enqueue("GET", "/v1/t", {200, R"({"name":"Zoë ☕"})", "application/json"});
  EXPECT_EQ(run(client.getJson("/v1/t"))["name"], "Zoë ☕");
  // The byte EB is ë in ISO-8859-1 but not valid UTF-8 in this place, so the declared charset has
  // to be applied before parsing. The expected text is in UTF-8.
  service.enqueue("GET", "/v1/t",
                  {200, "{\"name\":\"Zo\xEB\"}", "application/json; charset=iso-8859-1"});
  EXPECT_EQ(run(client.getJson("/v1/t"))["name"], "Zoë");
}

TEST_F(ApiClientTest, RefusedConnectionIsRetriedEvenForPlainPost) {
  using namespace std::chrono_literals;
  // Nothing listens on this port: the request never reached a service.
  int closedPort;
  {
    FakeService gone;
    closedPort = gone.port();
  }
  ApiClient offline(QStringLiteral("http://127.0.0.1:%1").arg(closedPort), tokens, http, clock, {});
  try {
    run(offline.postJson("/v1/x"));
    ADD_FAILURE() << "expected a NetworkException";
  } catch (const NetworkException& e) {
    EXPECT_EQ(e.message(), "Couldn't reach Brivo. Check your connection and try again.");
  }
  EXPECT_EQ(waits, (std::vector<Clock::Duration>{600ms, 1200ms}));
}

TEST_F(ApiClientTest, TimedOutPlainPostIsNotRetried) {
  // The last field, set to true, holds the reply back until releaseHeld(), so it is the deadline
  // that ends the call.
  service.enqueue("POST", "/v1/slow", {200, "{}", "application/json", {}, true});
  auto call = startUntilSent(client.postJson("/v1/slow"), "POST", "/v1/slow");
  clock->advance(ApiClient::kDeadline);
  QCoreApplication::processEvents();
  ASSERT_TRUE(call->finished);
  try {
    std::rethrow_exception(call->error);
  } catch (const NetworkException& e) {
    EXPECT_EQ(e.message(), "That took too long. Check your connection and try again.");
  }
  EXPECT_EQ(service.count("POST", "/v1/slow"), 1);
  EXPECT_EQ(clock->pendingCount(), 0);
  service.releaseHeld();
}

TEST_F(ApiClientTest, TimedOutGetIsRetriedAfterItsWait) {
  using namespace std::chrono_literals;
  service.enqueue("GET", "/v1/slow", {200, "{}", "application/json", {}, true});
  service.enqueue("GET", "/v1/slow", FakeService::Response::json(200, R"({"late":false})"));
  auto call = startUntilSent(client.getJson("/v1/slow"), "GET", "/v1/slow");
  clock->advance(ApiClient::kDeadline);
  // An exact match: the deadline's timer is gone and the first retry wait has begun. Unlike the
  // POST above, a GET may be repeated even though the first request did reach the service.
  EXPECT_EQ(clock->pendingDelays(), std::vector<Clock::Duration>{600ms});
  clock->advance(600ms);
  ASSERT_TRUE(runUntil([&] { return call->finished; }));
  ASSERT_TRUE(call->value);
  EXPECT_EQ((*call->value)["late"], false);
  service.releaseHeld();
}

TEST_F(ApiClientTest, RefusesAddressesOutsideThePolicy) {
  ApiClient local(QStringLiteral("file:///etc"), tokens, http, clock, {});
  EXPECT_THROW(run(local.getJson("/passwd")), NetworkException);
  ApiClient remote(QStringLiteral("http://example.com"), tokens, http, clock, {});
  EXPECT_THROW(run(remote.getJson("/v1/me")), NetworkException);
}

TEST_F(ApiClientTest, TokenDoesNotFollowARedirectToAnotherOrigin) {
  FakeService elsewhere;
  service.enqueue("GET", "/v1/r",
                  {302, "", "", {{"Location", elsewhere.baseUrl().toStdString() + "/steal"}}});
  const auto error = runFailing(client.getJson("/v1/r"));
  // The 302 comes back as the call's own error instead of being followed, so the second service
  // sees no request and gets no token.
  EXPECT_EQ(error.status(), 302);
  EXPECT_EQ(elsewhere.count("GET", "/steal"), 0);
}

TEST_F(ApiClientTest, ARedirectLoopIsNotResent) {
  // The address redirects to itself, so following it ends only at a limit on redirects. The type
  // of the exception is left open; what counts is that waits stays empty, since a retry would walk
  // the whole loop again.
  service.on("GET", "/v1/loop", [&](const auto&) {
    return FakeService::Response{
        302, "", "", {{"Location", service.baseUrl().toStdString() + "/v1/loop"}}};
  });
  EXPECT_ANY_THROW(run(client.getJson("/v1/loop")));
  EXPECT_TRUE(waits.empty());
}

namespace {

struct TransportFailureCase {
  QNetworkReply::NetworkError code;
  const char* text;
  TransportFailure::Kind kind;
  // True where the request cannot have arrived, which is the case in which even a plain POST may
  // be sent again.
  bool neverReached;
};

class TransportFailureTable : public ::testing::TestWithParam<TransportFailureCase> {};

}  // namespace

TEST_P(TransportFailureTable, ReadsQtsError) {
  const auto& c = GetParam();
  const TransportFailure failure = classifyTransportFailure(c.code, QString::fromUtf8(c.text));
  EXPECT_EQ(failure.kind, c.kind) << c.text;
  EXPECT_EQ(failure.neverReached, c.neverReached) << c.text;
}

// A closed connection and an unreachable network are both of kind connection but differ in
// neverReached: the remote host may have read the request before it closed. For the unreachable
// network the code is UnknownNetworkError, which names no cause by itself; the text does.
INSTANTIATE_TEST_SUITE_P(
    ApiClient, TransportFailureTable,
    ::testing::Values(
        TransportFailureCase{QNetworkReply::TimeoutError, "Socket operation timed out",
                             TransportFailure::Kind::timeout, false},
        TransportFailureCase{QNetworkReply::TooManyRedirectsError, "Too many redirects",
                             TransportFailure::Kind::other, false},
        TransportFailureCase{QNetworkReply::InsecureRedirectError, "Insecure redirect",
                             TransportFailure::Kind::other, false},
        TransportFailureCase{QNetworkReply::ConnectionRefusedError, "Connection refused",
                             TransportFailure::Kind::connection, true},
        TransportFailureCase{QNetworkReply::HostNotFoundError, "Host not found",
                             TransportFailure::Kind::connection, true},
        TransportFailureCase{QNetworkReply::RemoteHostClosedError, "Remote host closed",
                             TransportFailure::Kind::connection, false},
        TransportFailureCase{QNetworkReply::UnknownNetworkError, "Network is unreachable",
                             TransportFailure::Kind::connection, true},
        TransportFailureCase{QNetworkReply::ContentNotFoundError, "Not found",
                             TransportFailure::Kind::other, false}));

// The client never makes an HTTP client of its own: there is one, bound at start-up.
TEST_F(ApiClientTest, NeedsTheApplicationsHttpClient) {
  EXPECT_THROW(ApiClient(service.baseUrl(), tokens, nullptr, clock, nullptr),
               std::invalid_argument);
}

TEST_F(ApiClientTest, ClosingTheClientAndItsHttpClientEndsACallInFlight) {
  service.enqueue("GET", "/v1/slow", {200, "{}", "application/json", {}, true});
  // A manager of its own is needed here: the fixture keeps a reference to http, so letting go of
  // that one would not destroy it.
  auto network = std::make_shared<QNetworkAccessManager>();
  auto own = std::make_unique<ApiClient>(service.baseUrl(), tokens, network, clock,
                                         [this](SessionRejection r) { rejections.push_back(r); });
  auto call = startUntilSent(own->getJson("/v1/slow"), "GET", "/v1/slow");
  own.reset();
  network.reset();
  // Destroying the manager has ended its reply, and the waiting call gets its NetworkException
  // without the clock being moved.
  QCoreApplication::processEvents();
  ASSERT_TRUE(call->finished);
  EXPECT_THROW(std::rethrow_exception(call->error), NetworkException);
  EXPECT_EQ(clock->pendingCount(), 0);
  service.releaseHeld();
}

// A caller that does not keep the client (a feature's API holds it as a member) may see it go
// while a call waits to try again: the call goes on with what it took when it started.
TEST_F(ApiClientTest, ACallOutlivesItsClientWhileItWaitsToTryAgain) {
  service.enqueue("GET", "/v1/later", FakeService::Response::json(503, kUnavailable));
  service.enqueue("GET", "/v1/later", FakeService::Response::json(200, R"({"ok":true})"));
  auto own = std::make_unique<ApiClient>(service.baseUrl(), tokens, http, clock, nullptr);
  auto call = startUntilSent(own->getJson("/v1/later"), "GET", "/v1/later");
  // With kRetryBase as the sole pending delay, the 503 has been read and the call is between two
  // attempts. Dropping the client sooner would test a request in flight instead.
  ASSERT_TRUE(runUntil([&] {
    const auto pending = clock->pendingDelays();
    return pending.size() == 1 && pending.front() == ApiClient::kRetryBase;
  }));
  own.reset();
  clock->advanceToNext();
  ASSERT_TRUE(runUntil([&] { return call->finished; }));
  ASSERT_FALSE(call->error);
  EXPECT_EQ(*call->value, (Json{{"ok", true}}));
  EXPECT_EQ(service.count("GET", "/v1/later"), 2);
}

// Callers keep the client alive while they wait; that must not keep the network client alive
// too, or a call whose reply never comes would hold it, and itself, forever.
TEST_F(ApiClientTest, ACallInFlightEndsWhenTheNetworkClientsOwnerLetsItGo) {
  service.enqueue("GET", "/v1/slow", {200, "{}", "application/json", {}, true});
  auto network = std::make_shared<QNetworkAccessManager>();
  auto shared = std::make_shared<ApiClient>(service.baseUrl(), tokens, network, clock, nullptr);
  // The coroutine takes the shared_ptr by value, so its frame owns the client until that frame is
  // destroyed.
  const auto fetch = [](std::shared_ptr<ApiClient> api) -> QCoro::Task<Json> {
    co_return co_await api->getJson("/v1/slow");
  };
  auto call = startUntilSent(fetch(shared), "GET", "/v1/slow");
  const std::weak_ptr<ApiClient> caller = shared;
  shared.reset();
  // A QPointer becomes null when its object is destroyed, so the check below proves that neither
  // the client nor the running call owned the manager.
  const QPointer<QNetworkAccessManager> watched(network.get());
  network.reset();
  EXPECT_TRUE(watched.isNull());
  ASSERT_FALSE(caller.expired());  // the call still holds the client
  ASSERT_TRUE(runUntil([&] { return call->finished; }));
  EXPECT_THROW(std::rethrow_exception(call->error), NetworkException);
  EXPECT_EQ(clock->pendingCount(), 0);
  // Destroying the Call destroys the finished coroutine together with its parameter, the last
  // owner of the client.
  call.reset();
  EXPECT_TRUE(caller.expired());  // nothing else holds it
  service.releaseHeld();
}
