#pragma once

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/network/api_client.h"
#include "core/utils/one_shot.h"
#include "fake_clock.h"
#include "fake_service.h"
#include "features/auth/domain/auth_service.h"
#include "features/events/data/events_connection.h"
#include "run_until.h"

// A token source the test scripts. A forced refresh may be held until the test releases it.
class ScriptedTokens : public AuthTokenProvider {
 public:
  std::optional<QString> token = QStringLiteral("tok-1");
  std::optional<QString> refreshed = QStringLiteral("tok-2");
  int forced = 0;
  std::shared_ptr<OneShot> refreshGate;  // set: a forced refresh waits for it

  QCoro::Task<std::optional<QString>> idToken(bool forceRefresh) override {
    if (forceRefresh) {
      ++forced;
      if (auto gate = refreshGate) co_await gate->wait();
      token = refreshed;
    }
    std::optional<QString> answer = token;
    co_return answer;
  }
};

// The sign-in service as the test drives it.
class FakeAuthService : public AuthService {
 public:
  std::optional<AuthSession> session;

  std::optional<AuthSession> current() const override { return session; }
  QCoro::Task<std::optional<QString>> idToken(bool) override {
    std::optional<QString> none;
    co_return none;
  }
  QCoro::Task<> signInWithGoogle() override { co_return; }
  QCoro::Task<> signInWithApple() override { co_return; }
  QCoro::Task<> signOut() override {
    signOutNow();
    co_return;
  }
  bool appleAvailable() const override { return false; }
  bool canSignIn() const override { return true; }

  void signIn(const QString& userId) {
    session = AuthSession{userId, std::nullopt, std::nullopt, std::nullopt};
    emit changes(session);
  }
  void signOutNow() {
    session.reset();
    emit changes(session);
  }
};

// A signed identity token whose payload holds `exp`.
inline QString tokenExpiringAt(const QDateTime& at) {
  const QByteArray payload =
      "{\"sub\":\"u1\",\"exp\":" + QByteArray::number(at.toSecsSinceEpoch()) + "}";
  return QStringLiteral("eyJhbGciOiJSUzI1NiJ9.") +
         QString::fromLatin1(
             payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
         QStringLiteral(".sig");
}

// One server-sent event holding the JSON text.
inline std::string sse(const std::string& json) { return "data: " + json + "\n\n"; }

inline std::string eventJson(qint64 seq, const std::string& type = "message.delta",
                             const std::string& conversation = "c1") {
  return R"({"seq":)" + std::to_string(seq) + R"(,"type":")" + type + R"(","conversationId":")" +
         conversation + R"(","data":{"n":)" + std::to_string(seq) + "}}";
}

inline std::string readyJson(qint64 head, bool resync = false) {
  return R"({"seq":0,"type":"ready","data":{"head":)" + std::to_string(head) + R"(,"resync":)" +
         (resync ? "true" : "false") + "}}";
}

// The service, a fake clock, a token source and an API client over real HTTP.
class EventsServiceFixture : public ::testing::Test {
 protected:
  FakeService service;
  std::shared_ptr<FakeService::EventStream> stream = service.eventStream();
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<ScriptedTokens> tokens = std::make_shared<ScriptedTokens>();
  std::shared_ptr<QNetworkAccessManager> http = std::make_shared<QNetworkAccessManager>();
  std::vector<SessionRejection> rejections;
  std::shared_ptr<ApiClient> api =
      std::make_shared<ApiClient>(service.baseUrl(), tokens, http, clock,
                                  [this](SessionRejection r) { rejections.push_back(r); });

  // Idle kept-alive connections would hold the fake service's threads at its shutdown.
  void TearDown() override {
    http->clearConnectionCache();
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }

  // Answers a 401 to every stream request that carries one of these bearer tokens, however often
  // it comes, and the stream to the rest. After the service drops a stream, Qt may send the next
  // GET twice: the first copy on a connection it then gives up on, the second on a new one. A
  // refusal enqueued for "the next request" can go to the copy the connection never reads; an
  // answer that follows the token reaches whichever copy it reads.
  void refuseTokens(std::vector<std::string> refused) {
    service.on(
        "GET", "/v1/events",
        [events = stream, refused = std::move(refused)](const FakeService::Request& request) {
          const std::string auth = request.header("Authorization");
          for (const auto& token : refused)
            if (auth == "Bearer " + token) return FakeService::Response::empty(401);
          FakeService::Response response{200, "", "text/event-stream"};
          response.headers = {{"Cache-Control", "no-cache"}};
          response.stream = events;
          return response;
        });
  }

  // The `since` of each attempt to open the stream. A GET Qt sends again after a dropped stream
  // (see refuseTokens) reaches the service twice in a row with the same `since`: it counts once.
  std::vector<std::optional<std::string>> attemptSinces() const {
    auto sinces = stream->sinces();
    sinces.erase(std::unique(sinces.begin(), sinces.end()), sinces.end());
    return sinces;
  }

  // The loop is between attempts: the only timer is its pause (never 20 s or 45 s with the
  // jitter the tests use). Answers that pause.
  std::optional<Clock::Duration> waitForPause(int limitMs = 5000) {
    std::optional<Clock::Duration> pause;
    runUntil(
        [&] {
          const auto delays = clock->pendingDelays();
          if (delays.size() == 1 && delays[0] != EventsConnection::kHeadLimit &&
              delays[0] != EventsConnection::kIdleLimit)
            pause = delays[0];
          return pause.has_value();
        },
        limitMs);
    return pause;
  }
};
