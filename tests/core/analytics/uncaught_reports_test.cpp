#include <gtest/gtest.h>

#include "core/analytics/posthog_http_analytics.h"
#include "core/analytics/start_analytics.h"
#include "core/errors/brivo_application.h"
#include "core/errors/detach.h"
#include "core/errors/uncaught_errors.h"
#include "fake_clock.h"
#include "fake_service.h"
#include "run_until.h"

namespace {

// A sync step that fails once its wait on the clock is over, long after it was started.
QCoro::Task<> resyncThatFails(std::shared_ptr<FakeClock> clock) {
  using namespace std::chrono_literals;
  co_await clock->sleep(2s);
  throw std::runtime_error("resync lost its place");
}

Json exceptionList(const char* type, const char* value) {
  return Json::array({{{"type", type},
                       {"value", value},
                       {"mechanism", {{"handled", false}, {"synthetic", false}}}}});
}

// The handlers are process-wide: the test leaves them as it found them.
class UncaughtReports : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program's defaults: no handler counts an error as handled.
    savedFramework = setFrameworkErrorHandler([](const UncaughtError&) {});
    savedAsync = setAsyncErrorHandler({});
  }
  void TearDown() override {
    setFrameworkErrorHandler(savedFramework);
    setAsyncErrorHandler(savedAsync);
  }

  FrameworkErrorHandler savedFramework;
  AsyncErrorHandler savedAsync;
};

}  // namespace

// What the program does at start-up: analytics wraps the error handlers, and the application
// object hands every exception that escapes a slot to them.
TEST_F(UncaughtReports, SlotAndDetachedFailuresReachTheServiceAndTheProgramGoesOn) {
  using namespace std::chrono_literals;
  ASSERT_NE(dynamic_cast<BrivoApplication*>(QCoreApplication::instance()), nullptr);

  FakeService service;
  service.on("POST", "/batch/", [](const auto&) { return FakeService::Response::json(200, "{}"); });
  auto clock = std::make_shared<FakeClock>();
  AnalyticsStartOptions options;
  options.config = AnalyticsConfig{"phc_test", service.baseUrl()};
  options.openPreferences = [] { return std::make_shared<MemoryPreferenceStore>(); };
  options.readVersion = [] { return AppVersion{"2.0.1", "88"}; };
  options.clock = clock;
  options.http = std::make_shared<QNetworkAccessManager>();
  auto analytics = std::dynamic_pointer_cast<PostHogHttpAnalytics>(startAnalytics(options));
  ASSERT_NE(analytics, nullptr);

  detach(resyncThatFails(clock), "events resync");
  QObject screen;
  QMetaObject::invokeMethod(
      &screen, [] { throw std::logic_error("row index out of range"); }, Qt::QueuedConnection);
  bool stillRunning = false;
  QMetaObject::invokeMethod(
      &screen,
      [&] {
        clock->advance(2s);
        stillRunning = true;
      },
      Qt::QueuedConnection);
  ASSERT_TRUE(runUntil([&] { return stillRunning && analytics->queued().size() == 2; }))
      << "the event loop stopped, or an error was not reported";

  await(analytics->flush());
  const auto sent = service.requestsTo("POST", "/batch/");
  ASSERT_EQ(sent.size(), 1u);
  const Json batch = Json::parse(sent[0].body)["batch"];
  ASSERT_EQ(batch.size(), 2u);
  EXPECT_EQ(batch[0]["event"], "$exception");
  EXPECT_EQ(batch[0]["properties"]["$exception_list"],
            exceptionList("std::logic_error", "row index out of range"));
  EXPECT_EQ(batch[1]["event"], "$exception");
  EXPECT_EQ(batch[1]["properties"]["$exception_list"],
            exceptionList("std::runtime_error", "resync lost its place"));
}
