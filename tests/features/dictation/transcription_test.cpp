// The dictation upload over real HTTP: what it sends, the sentence for every refusal, the one
// retry after a token refresh that changed the token, its deadlines on the clock, and redirects.
#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QTcpServer>

#include "core/errors/app_exception.h"
#include "fake_clock.h"
#include "fake_media_routes.h"
#include "fake_service.h"
#include "features/dictation/data/transcription_remote_data_source.h"
#include "features/events/events_fixture.h"
#include "run_until.h"

namespace {

using Response = FakeService::Response;

// The routes read media on each request, so a test can script them after setup. media is declared
// before service and is therefore destroyed after it.
class TranscriptionTest : public ::testing::Test {
 protected:
  TranscriptionTest() { installMediaRoutes(service, media); }
  // This body runs before the members are destroyed. Passing a null receiver delivers the pending
  // deleteLater calls of every object on this thread while http and service still exist, rather
  // than leaving them for a later test.
  ~TranscriptionTest() override {
    http->clearConnectionCache();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // An empty base means the fake service. The token source, network manager and clock are shared
  // with the fixture, so changing them in a test affects a source already made.
  TranscriptionRemoteDataSource source(const QString& base = {}) {
    return TranscriptionRemoteDataSource(base.isEmpty() ? service.baseUrl() : base, tokens, http,
                                         clock);
  }
  // The default audio is not empty because the fake route answers empty audio with 422. The source
  // is a named local so that it outlives the upload being awaited.
  QString transcribe(const QByteArray& audio = "audio") {
    auto s = source();
    return await(s.transcribe(audio, "audio/mp4"));
  }
  // The refusal the upload throws for the next reply.
  ApiException refusalFor(Response reply) {
    // A scripted reply is used before the media route, and replies leave the queue in order. One
    // queued by the test earlier is therefore served first.
    service.enqueue("POST", "/v1/transcribe", std::move(reply));
    try {
      (void)transcribe();
    } catch (const ApiException& e) {
      return e;
    }
    // FAIL() returns void and cannot be used in a function with a result. This records the failure
    // and goes on, and status 0 matches none of the expected statuses.
    ADD_FAILURE() << "no refusal";
    return ApiException(0, std::nullopt, {});
  }
  int posts() { return service.count("POST", "/v1/transcribe"); }

  FakeMedia media;
  FakeService service;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<ScriptedTokens> tokens = std::make_shared<ScriptedTokens>();
  std::shared_ptr<QNetworkAccessManager> http = std::make_shared<QNetworkAccessManager>();
};

TEST_F(TranscriptionTest, SendsTheAudioAsItWasRecorded) {
  // The length is given because the first byte is zero and would end a plain C string. The six
  // bytes are 0, 1, a space and "m4a".
  EXPECT_EQ(transcribe(QByteArray("\x00\x01 m4a", 6)), QString::fromStdString(media.transcript));
  const auto sent = service.requestsTo("POST", "/v1/transcribe");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].queryValue("language"), "en");
  EXPECT_EQ(sent[0].header("Accept"), "application/json");
  EXPECT_EQ(sent[0].header("Content-Type"), "audio/mp4");
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer tok-1");
  EXPECT_EQ(sent[0].body, std::string("\x00\x01 m4a", 6));
}

TEST_F(TranscriptionTest, ReadsTheTextOfASuccessfulReply) {
  // The text is trimmed, and a reply that is valid JSON without a string under "text" gives an
  // empty result, not an error.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"text":"  hello  "})", "hello"}, {R"({"text":5})", ""}, {"{}", ""}, {"[1]", ""}};
  for (const auto& [body, text] : cases) {
    service.enqueue("POST", "/v1/transcribe", Response::json(200, body));
    EXPECT_EQ(transcribe(), QString::fromUtf8(text)) << body;
  }
  // A body that is not JSON is refused even with status 200.
  const ApiException unreadable = refusalFor(Response::json(200, "hello"));
  EXPECT_EQ(unreadable.message(), "The server sent an unreadable reply.");
}

TEST_F(TranscriptionTest, EveryRefusalHasItsSentence) {
  struct Case {
    int status;
    std::string body;
    const char* message;
  };
  // An empty or non-JSON body gets the sentence for its status, and 418 falls to the general one
  // with its number. The server's own message wins unless it is blank, as the two 500 rows show.
  const Case cases[] = {
      {400, "", "No audio was sent."},
      {401, "", "Your session has expired. Sign in again."},
      {413, "", "That recording is too long. Try a shorter one."},
      {422, "", "I couldn't make that out. Try again."},
      {429, "", "Too many requests. Wait a moment and try again."},
      {503, "", "Voice isn't set up on this server yet."},
      {418, "", "Request failed (418)."},
      {502, "<html>bad gateway</html>", "Brivo is having trouble right now. Try again shortly."},
      {500, R"({"error":{"code":"asr_down","message":"Speech is down."}})", "Speech is down."},
      {500, R"({"error":{"code":"asr_down","message":"  "}})",
       "Brivo is having trouble right now. Try again shortly."},
  };
  // With a changed token the 401 row would be sent again, reach the media route and succeed, so no
  // refusal would be thrown.
  tokens->refreshed = tokens->token;  // a 401 is not retried here
  for (const Case& c : cases) {
    const ApiException e = refusalFor(Response::json(c.status, c.body));
    EXPECT_EQ(e.status(), c.status);
    EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.status;
  }
  // The code is kept even when the error carries no message.
  EXPECT_EQ(refusalFor(Response::json(500, R"({"error":{"code":"asr_down"}})")).code(),
            QStringLiteral("asr_down"));
}

TEST_F(TranscriptionTest, A401IsRetriedOnceOnlyWithANewToken) {
  // Just one 401 is queued, so the retry falls through to the media route and gets the transcript.
  service.enqueue("POST", "/v1/transcribe", Response::empty(401));
  EXPECT_EQ(transcribe(), QString::fromStdString(media.transcript));
  const auto sent = service.requestsTo("POST", "/v1/transcribe");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].header("Authorization"), "Bearer tok-2");

  // The refresh gives the same token: one request, the 401 thrown.
  service.clearRequests();
  tokens->refreshed = tokens->token;
  EXPECT_EQ(refusalFor(Response::empty(401)).status(), 401);
  EXPECT_EQ(posts(), 1);

  // A second 401 after a refresh is not retried again.
  service.clearRequests();
  // The tokens differ, so a retry is allowed. Two 401s are queued, one here and one by refusalFor,
  // and both are used up.
  tokens->token = QStringLiteral("tok-3");
  tokens->refreshed = QStringLiteral("tok-4");
  service.enqueue("POST", "/v1/transcribe", Response::empty(401));
  EXPECT_EQ(refusalFor(Response::empty(401)).status(), 401);
  EXPECT_EQ(posts(), 2);
}

TEST_F(TranscriptionTest, WithoutATokenNothingIsRetried) {
  tokens->token.reset();
  tokens->refreshed.reset();
  EXPECT_EQ(refusalFor(Response::empty(401)).status(), 401);
  EXPECT_EQ(posts(), 1);
  EXPECT_FALSE(service.requestsTo("POST", "/v1/transcribe")[0].hasHeader("Authorization"));
  EXPECT_EQ(tokens->forced, 0);
}

// The bearer token goes to the service only: a redirect comes back as a refusal.
TEST_F(TranscriptionTest, ARedirectIsNotFollowed) {
  Response moved = Response::empty(307);
  // The target is on the same service so that a followed redirect would be counted there. A 307
  // keeps the method, so it would arrive as a POST.
  moved.headers.push_back({"Location", service.baseUrl().toStdString() + "/elsewhere"});
  EXPECT_EQ(refusalFor(moved).message(), "Request failed (307).");
  EXPECT_EQ(service.count("POST", "/elsewhere"), 0);
}

TEST_F(TranscriptionTest, TransportFailuresAndTimeOutsHaveTheNetworkSentence) {
  using namespace std::chrono_literals;
  // Listening without a port lets the system pick a free one. Once closed, nothing listens there
  // and the connection fails.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const QString gone = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
  closed.close();
  auto unreachable = source(gone);
  try {
    (void)await(unreachable.transcribe("a", "audio/mp4"));
    FAIL() << "sent";
  } catch (const NetworkException& e) {
    EXPECT_EQ(e.message(), QString::fromUtf8(kTranscribeNetworkText));
  }

  Response held = Response::json(200, R"({"text":"late"})");
  held.hold = true;
  service.enqueue("POST", "/v1/transcribe", held);
  auto s = source();
  // The upload is started without awaiting it, since the test has to move the clock while the
  // reply is held.
  auto out = std::make_shared<run_until_detail::Outcome<QString>>();
  auto running = run_until_detail::drive(s.transcribe("a", "audio/mp4"), out);
  ASSERT_TRUE(runUntil([&] { return posts() == 1; }));
  clock->advance(59s);
  // The condition is never true, so events run for the whole wait and a deadline firing before 60
  // seconds would show.
  runUntil([] { return false; }, 30);
  EXPECT_FALSE(out->finished);
  clock->advance(1s);
  ASSERT_TRUE(runUntil([&] { return out->finished; }));
  EXPECT_THROW(std::rethrow_exception(out->error), NetworkException);
  EXPECT_EQ(posts(), 1);  // never resent
  service.releaseHeld();
}

TEST_F(TranscriptionTest, TheFakeServiceRefusesEmptyAudioAndTakesAScriptedStatus) {
  EXPECT_EQ(refusalFor(Response::empty(422)).status(), 422);  // scripted
  try {
    (void)transcribe("");
    FAIL();
  } catch (const ApiException& e) {
    EXPECT_EQ(e.status(), 422);
    EXPECT_EQ(e.message(), "I couldn't make that out. Try again.");
  }
  // The status applies to one upload: the next one gets the transcript again.
  media.setNextTranscribeStatus(503);
  EXPECT_THROW((void)transcribe(), ApiException);
  EXPECT_EQ(transcribe(), QString::fromStdString(media.transcript));
}

}  // namespace
