/*
 * Tests how analytics starts: when it stays off, which properties the client gets, and how it ties
 * into error handling and the app lifecycle. startAnalytics puts its reporting in front of the
 * framework and async error handlers installed at that moment, so a test has to set its own
 * handler first and start second. Many checks read the client's queue directly; those about
 * sending run a fake server and turn the event loop until a request arrives.
 */
#include "core/analytics/start_analytics.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTimer>

#include "core/analytics/posthog_http_analytics.h"
#include "core/errors/detach.h"
#include "core/errors/uncaught_errors.h"
#include "core/utils/log.h"
#include "fake_clock.h"
#include "fake_service.h"
#include "run_until.h"

namespace {

// A lifecycle that the test moves by hand, so hiding or losing focus needs no real window.
class SteeredLifecycle final : public AppLifecycle {
 public:
  AppLifecycleState state() const override { return state_; }
  void move(AppLifecycleState next) {
    // The state is stored before the signal goes out, so a slot that calls state() already sees
    // the new value.
    state_ = next;
    emit stateChanged(next);
  }

 private:
  AppLifecycleState state_ = AppLifecycleState::resumed;
};

// The uncaught-error handlers are process-wide: every test leaves them as it found them.
class StartAnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedFramework = frameworkErrorHandler();
    savedAsync = asyncErrorHandler();
  }
  void TearDown() override {
    // Starting analytics installs handlers of its own; left in place, they would run in later
    // tests.
    setFrameworkErrorHandler(savedFramework);
    setAsyncErrorHandler(savedAsync);
  }

  // Working options with every outside dependency replaced. A test changes just the field it is
  // about.
  AnalyticsStartOptions options(QString key = "phc_test") {
    AnalyticsStartOptions o;
    // The .invalid domain is reserved and never resolves, so a client with these options can't
    // reach a real server.
    o.config = AnalyticsConfig{key, "https://ingest.invalid"};
    // Hands out the fixture's own store, so a test can look at what the client saved.
    o.openPreferences = [this] { return prefs; };
    o.readVersion = [] { return AppVersion{"2.0.1", "88"}; };
    o.clock = clock;
    o.http = http;
    return o;
  }

  FrameworkErrorHandler savedFramework;
  AsyncErrorHandler savedAsync;
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<QNetworkAccessManager> http = std::make_shared<QNetworkAccessManager>();
};

QStringList eventNames(const PostHogHttpAnalytics& analytics) {
  QStringList names;
  for (const auto& e : analytics.queued()) names.append(toQString(e["event"]));
  return names;
}

}  // namespace

TEST_F(StartAnalyticsTest, WithoutAProjectKeyAnalyticsIsOff) {
  // A key made of spaces counts as no key.
  auto analytics = startAnalytics(options("  "));
  EXPECT_NE(std::dynamic_pointer_cast<NoAnalytics>(analytics), nullptr);
}

TEST_F(StartAnalyticsTest, AFailedStartLogsAndTurnsAnalyticsOff) {
  auto o = options();
  // Opening the preferences is one of the steps of starting. Its exception must not escape to the
  // caller, who still gets a usable object that does nothing.
  o.openPreferences = []() -> std::shared_ptr<PreferenceStore> {
    throw std::runtime_error("settings file locked");
  };
  LogCapture log;
  auto analytics = startAnalytics(o);
  EXPECT_NE(std::dynamic_pointer_cast<NoAnalytics>(analytics), nullptr);
  EXPECT_EQ(log.lines(),
            QStringList{"[analytics] HTTP analytics did not start: std::runtime_error: settings "
                        "file locked"});
}

TEST_F(StartAnalyticsTest, BuildsTheBatchClientWithThePlatformsBaseProperties) {
  auto o = options();
  // Fixed here so that the expected properties are the same on whichever system runs the test.
  o.platform = AppPlatform::windows;
  auto analytics = std::dynamic_pointer_cast<PostHogHttpAnalytics>(startAnalytics(o));
  ASSERT_NE(analytics, nullptr);
  analytics->capture("x");
  EXPECT_EQ(analytics->queued().at(0)["properties"],
            Json::parse(R"({"$lib":"brivo-http","$os":"Windows","$device_type":"Desktop",
                            "$app_version":"2.0.1","$app_build":"88"})"));
  EXPECT_TRUE(prefs->contains(PostHogHttpAnalytics::kAnonymousIdKey));
}

struct PlatformCase {
  AppPlatform platform;
  const char* os;
  const char* device;
};

class BasePropertiesTest : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(BasePropertiesTest, NameTheOperatingSystemAndDeviceType) {
  // The version text splits at the plus sign: "1.4.0+27" gives version 1.4.0 and build 27.
  const Json base = posthog::baseProperties(GetParam().platform, AppVersion::parse("1.4.0+27"));
  EXPECT_EQ(base["$os"], GetParam().os);
  EXPECT_EQ(base["$device_type"], GetParam().device);
  EXPECT_EQ(base["$app_version"], "1.4.0");
  EXPECT_EQ(base["$app_build"], "27");
}

INSTANTIATE_TEST_SUITE_P(Platforms, BasePropertiesTest,
                         ::testing::Values(PlatformCase{AppPlatform::windows, "Windows", "Desktop"},
                                           PlatformCase{AppPlatform::linux, "Linux", "Desktop"},
                                           PlatformCase{AppPlatform::macos, "macOS", "Desktop"},
                                           PlatformCase{AppPlatform::android, "Android", "Mobile"},
                                           PlatformCase{AppPlatform::ios, "iOS", "Mobile"}));

TEST_F(StartAnalyticsTest, ThisBuildReportsTheRunningDesktop) {
  // Uses the real platform and version instead of test values. On a desktop other than Windows or
  // Linux, only the device type is checked.
  const Json base = posthog::baseProperties(currentPlatform(), AppVersion::current());
#if defined(_WIN32)
  EXPECT_EQ(base["$os"], "Windows");
#elif defined(__linux__)
  EXPECT_EQ(base["$os"], "Linux");
#endif
  EXPECT_EQ(base["$device_type"], "Desktop");
}

TEST_F(StartAnalyticsTest, AnErrorEscapingAnEventHandlerIsReportedThenHandedOn) {
  QStringList earlier;
  // Installed before the start so that it becomes the earlier handler. Set afterwards, it would
  // replace the reporting instead of being called by it.
  setFrameworkErrorHandler([&](const UncaughtError& e) { earlier.append(e.text()); });
  auto analytics = std::dynamic_pointer_cast<PostHogHttpAnalytics>(startAnalytics(options()));
  ASSERT_NE(analytics, nullptr);

  // The lambda spells out bool because it has no return statement and would otherwise be deduced
  // as void. The exception is reported and turned into false, meaning the event was not handled.
  const bool handled =
      deliverReportingErrors([]() -> bool { throw std::logic_error("bad state"); });
  EXPECT_FALSE(handled);
  EXPECT_EQ(earlier, QStringList{"bad state"});
  ASSERT_EQ(eventNames(*analytics), QStringList{"$exception"});
  EXPECT_EQ(analytics->queued()[0]["properties"]["$exception_list"][0]["type"], "std::logic_error");

  // An event handler that returns normally is left alone.
  EXPECT_TRUE(deliverReportingErrors([] { return true; }));
  // Still the one event from before: a normal return adds nothing.
  EXPECT_EQ(eventNames(*analytics).size(), 1);
}

TEST_F(StartAnalyticsTest, AFailedTopLevelTaskIsReportedAndAnswersTheEarlierHandler) {
  struct Case {
    bool withEarlier;
    bool earlierAnswer;
    bool logged;  // the default logging happens when nothing handled the error
  };
  // An earlier handler that answers false leaves the error unhandled, so it is logged just as with
  // no handler at all. An answer of true stops the logging. Analytics reports the error in all
  // three cases.
  for (const Case c :
       {Case{false, false, true}, Case{true, false, true}, Case{true, true, false}}) {
    SCOPED_TRACE(c.withEarlier ? (c.earlierAnswer ? "handled earlier" : "not handled earlier")
                               : "no earlier handler");
    int earlierCalls = 0;
    // Each round installs its handler before starting a new client, which also takes the previous
    // round's reporting out of the chain.
    setAsyncErrorHandler(c.withEarlier ? AsyncErrorHandler([&](const UncaughtError&) {
      ++earlierCalls;
      return c.earlierAnswer;
    })
                                       : AsyncErrorHandler());
    auto analytics = std::dynamic_pointer_cast<PostHogHttpAnalytics>(startAnalytics(options()));
    ASSERT_NE(analytics, nullptr);

    LogCapture log;
    auto sync = []() -> QCoro::Task<> {
      throw std::runtime_error("sync lost");
      // Never reached, but needed: it makes the lambda a coroutine, so the exception is kept in
      // the task. Without it the throw would leave sync() before detach is called.
      co_return;
    };
    // The coroutine starts at once and never suspends, so the error is already reported when
    // detach returns and the checks need no event loop.
    detach(sync(), "sync");
    EXPECT_EQ(eventNames(*analytics), QStringList{"$exception"});
    EXPECT_EQ(earlierCalls, c.withEarlier ? 1 : 0);
    EXPECT_EQ(log.contains("[app] uncaught error in sync: std::runtime_error: sync lost"),
              c.logged);
  }
}

TEST_F(StartAnalyticsTest, ErrorsStillReachTheEarlierHandlerOnceTheClientIsGone) {
  QStringList earlier;
  setFrameworkErrorHandler([&](const UncaughtError& e) { earlier.append(e.text()); });
  auto analytics = startAnalytics(options());
  // Lets go of the client while the handlers that startAnalytics installed stay in place. They
  // must still pass errors on without it.
  analytics.reset();
  EXPECT_FALSE(deliverReportingErrors([]() -> bool { throw std::runtime_error("late"); }));
  EXPECT_EQ(earlier, QStringList{"late"});
}

TEST_F(StartAnalyticsTest, BeingHiddenFlushesTheQueueAndLosingFocusDoesNot) {
  FakeService service;
  service.on("POST", "/batch/", [](const auto&) { return FakeService::Response::json(200, "{}"); });
  auto lifecycle = std::make_shared<SteeredLifecycle>();
  auto o = options();
  o.config = AnalyticsConfig{"phc_test", service.baseUrl()};
  o.lifecycle = lifecycle;
  auto analytics = std::dynamic_pointer_cast<PostHogHttpAnalytics>(startAnalytics(o));
  ASSERT_NE(analytics, nullptr);
  analytics->capture("opened");

  // Another window took the focus: the user is still here.
  lifecycle->move(AppLifecycleState::inactive);
  lifecycle->move(AppLifecycleState::resumed);
  // Raises the application's own signal too, so a flush tied directly to window focus would also
  // be noticed.
  emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
  QCoreApplication::processEvents();
  EXPECT_EQ(analytics->queued().size(), 1u);  // a flush would have taken it

  lifecycle->move(AppLifecycleState::hidden);
  // No flush() is called and the fake clock stands still, so this request can only come from being
  // hidden.
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/batch/") == 1; }));
  EXPECT_EQ(Json::parse(service.requestsTo("POST", "/batch/")[0].body)["batch"][0]["event"],
            "opened");
}

TEST_F(StartAnalyticsTest, ErrorsThatNothingCaughtReachTheIngestionEndpoint) {
  // The program's own paths: an exception out of a slot that the application object delivers,
  // and one out of detached work.
  setFrameworkErrorHandler({});
  // With both handlers cleared, nothing but analytics stands between these errors and the
  // defaults.
  setAsyncErrorHandler({});
  FakeService service;
  service.on("POST", "/batch/", [](const auto&) { return FakeService::Response::json(200, "{}"); });
  auto o = options();
  o.config = AnalyticsConfig{"phc_test", service.baseUrl()};
  auto analytics = std::dynamic_pointer_cast<PostHogHttpAnalytics>(startAnalytics(o));
  ASSERT_NE(analytics, nullptr);

  // Runs only once the event loop turns, so this error is reported after the detached one below,
  // although it is written first.
  QTimer::singleShot(0, [] { throw std::runtime_error("slot lost"); });
  auto lost = []() -> QCoro::Task<> {
    throw std::logic_error("work lost");
    co_return;
  };
  detach(lost(), "work");
  // Both errors have to be queued before the flush, so that they travel in one batch and a single
  // request is enough.
  ASSERT_TRUE(runUntil([&] { return analytics->queued().size() == 2; }));
  detach(analytics->flush(), "flush");
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/batch/") == 1; }));
  const Json batch = Json::parse(service.requestsTo("POST", "/batch/")[0].body)["batch"];
  QStringList values;
  for (const auto& event : batch) {
    EXPECT_EQ(event["event"], "$exception");
    values.append(toQString(event["properties"]["$exception_list"][0]["value"]));
  }
  // Sorted so that the check doesn't depend on which error was reported first.
  values.sort();
  EXPECT_EQ(values, (QStringList{"slot lost", "work lost"}));
}
