#include "core/network/capped_download.h"

#include <gtest/gtest.h>

#include "core/di/core_providers.h"
#include "core/errors/app_exception.h"
#include "core/network/network_providers.h"
#include "fake_clock.h"
#include "fake_service.h"
#include "run_until.h"

namespace {

class CappedDownloadTest : public ::testing::Test {
 protected:
  FakeService service;
  FakeClock clock;
  QNetworkAccessManager http;

  QUrl url(const std::string& path) {
    return QUrl(service.baseUrl() + QString::fromStdString(path));
  }

  // The download's failure message, or "ok:<size>".
  std::string outcome(const QUrl& link, qint64 most) {
    try {
      return "ok:" + std::to_string(await(cappedDownload(http, clock, link, most)).size());
    } catch (const DownloadRefused& e) {
      return e.what();
    } catch (const DownloadTransportError&) {
      return "transport";
    }
  }
};

TEST_F(CappedDownloadTest, StatusAndDeclaredLength) {
  struct Case {
    int status;
    size_t bytes;
    qint64 most;
    std::string outcome;
  };
  const Case cases[] = {
      {200, 10, 10, "ok:10"},
      {200, 11, 10, "Couldn't open this file"},
      {204, 0, 10, "Couldn't open this file"},
      {206, 5, 10, "Couldn't open this file"},
      {404, 5, 10, "Couldn't open this file"},
  };
  for (const auto& c : cases) {
    service.enqueue("GET", "/f", {c.status, std::string(c.bytes, 'x'), "application/octet-stream"});
    EXPECT_EQ(outcome(url("/f"), c.most), c.outcome) << c.status << " " << c.bytes;
  }
  // No token or headers of the client's own go with it.
  const auto sent = service.requestsTo("GET", "/f").at(0);
  EXPECT_FALSE(sent.hasHeader("Authorization"));
  EXPECT_FALSE(sent.hasHeader("X-Brivo-Caps"));
}

TEST_F(CappedDownloadTest, UndeclaredBodyOverTheCapStops) {
  auto body = service.eventStream("/stream");
  body->push(std::string(6, 'a'));
  body->push(std::string(6, 'b'));
  body->finish();
  EXPECT_EQ(outcome(url("/stream"), 10), "Too large to open here");

  auto exact = service.eventStream("/exact");
  exact->push(std::string(6, 'a'));
  exact->push(std::string(4, 'b'));
  exact->finish();
  EXPECT_EQ(outcome(url("/exact"), 10), "ok:10");
}

TEST_F(CappedDownloadTest, RefusesAddressesOutsideThePolicy) {
  for (const char* link : {"file:///etc/passwd", "qrc:/x", "http://example.com/a", "ftp://h/x"})
    EXPECT_EQ(outcome(QUrl(link), 10), "Couldn't open this file") << link;
  EXPECT_EQ(service.requests().size(), 0u);
}

TEST_F(CappedDownloadTest, ARedirectMustPassThePolicyToo) {
  service.enqueue("GET", "/moved", {302, "", "", {{"Location", "http://example.com/elsewhere"}}});
  EXPECT_EQ(outcome(url("/moved"), 10), "Couldn't open this file");
  EXPECT_EQ(service.count("GET", "/elsewhere"), 0);
  service.enqueue("GET", "/moved",
                  {302, "", "", {{"Location", (service.baseUrl() + "/here").toStdString()}}});
  service.enqueue("GET", "/here", {200, "abc", "text/plain"});
  EXPECT_EQ(outcome(url("/moved"), 10), "ok:3");
  service.on("GET", "/loop", [&](const auto&) {
    return FakeService::Response{302, "", "", {{"Location", "/loop"}}};
  });
  EXPECT_EQ(outcome(url("/loop"), 10), "Couldn't open this file");
  EXPECT_EQ(service.count("GET", "/loop"), kMaxRedirects + 1);
}

TEST_F(CappedDownloadTest, TheProvidersFunctionUsesTheSharedClient) {
  auto shared = std::make_shared<QNetworkAccessManager>();
  auto fake = std::make_shared<FakeClock>();
  ProviderContainer container({bind(httpClientProvider, shared), bind(clockProvider, fake)});
  service.enqueue("GET", "/f", {200, "abcd", "text/plain"});
  const auto download = container.read(cappedDownloadProvider);
  EXPECT_EQ(await((*download)(url("/f"), 4)), QByteArray("abcd"));
}

TEST_F(CappedDownloadTest, EveryWaitIsBounded) {
  using namespace std::chrono_literals;
  service.enqueue("GET", "/slow", FakeService::Response{200, "", "", {}, true});
  bool finished = false;
  // The head and then each piece of the body wait at most 5 s. The wait the test sees pending may
  // be one whose data has come (its wake-up still queued), so the clock moves by one wait at a
  // time until the download gives up, and never more often than there are waits: at most three
  // for a stalled body (the head, its first bytes when they come after the head, the bytes that
  // never come).
  const auto advanceUntilFinished = [&] {
    for (int wait = 0; wait < 3 && !finished; ++wait) {
      clock.advance(5s);
      runUntil([&] { return finished || clock.pendingCount() == 1; });
    }
    return finished;
  };
  std::string result;
  auto body = [&]() -> QCoro::Task<> {
    try {
      co_await cappedDownload(http, clock, url("/slow"), 10, 5s);
      result = "ok";
    } catch (const DownloadTransportError&) {
      result = "transport";
    }
    finished = true;
  };
  auto running = body();
  ASSERT_TRUE(
      runUntil([&] { return service.count("GET", "/slow") == 1 && clock.pendingCount() == 1; }));
  ASSERT_TRUE(advanceUntilFinished());
  EXPECT_EQ(result, "transport");
  service.releaseHeld();

  // A body that stops coming is bounded per chunk.
  auto stalled = service.eventStream("/stalled");
  stalled->push("abc");
  finished = false;
  auto running2 = [&]() -> QCoro::Task<> {
    try {
      co_await cappedDownload(http, clock, url("/stalled"), 10, 5s);
      result = "ok";
    } catch (const DownloadTransportError&) {
      result = "transport";
    }
    finished = true;
  };
  auto task2 = running2();
  ASSERT_TRUE(runUntil([&] { return stalled->connections() == 1 && clock.pendingCount() == 1; }));
  ASSERT_TRUE(advanceUntilFinished());
  EXPECT_EQ(result, "transport");
}

}  // namespace
