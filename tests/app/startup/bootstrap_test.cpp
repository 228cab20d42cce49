/*
 * Runs the start-up against an empty window with in-memory stores and a fake clock, and checks
 * what ends up in that window. A configuration error leads to an explanation in place of the app,
 * while a Firebase failure is only logged and the app still opens. The started callback hands the
 * app to the test, which then reads its container.
 */
#include "app/startup/bootstrap.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QStackedWidget>
#include <QWidget>

#include "app/router/router_providers.h"
#include "app/startup/brivo_app.h"
#include "app/startup/misconfigured_app.h"
#include "core/analytics/analytics.h"
#include "core/remote_config/remote_config.h"
#include "core/utils/log.h"
#include "fake_clock.h"
#include "platform/firebase/secret_store.h"
#include "run_until.h"

namespace {

class BootstrapTest : public ::testing::Test {
 protected:
  QWidget window;
  std::shared_ptr<MemoryPreferenceStore> preferences = std::make_shared<MemoryPreferenceStore>();
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  LogCapture log;

  // Every call makes a new secret store but shares the preferences and the clock, so a test can
  // look afterwards at what start-up wrote. No configuration error is reported unless a test
  // replaces that function.
  StartupOptions options() {
    StartupOptions o;
    o.preferences = preferences;
    o.secrets = std::make_shared<MemorySecretStore>();
    o.clock = clock;
    AnalyticsStartOptions analytics;
    analytics.config = AnalyticsConfig{};  // no project key: analytics stays off
    analytics.reportUncaught = false;
    o.analytics = analytics;
    o.configError = [] { return std::optional<QString>(); };
    return o;
  }
};

}  // namespace

TEST_F(BootstrapTest, WrongConfigurationStartsNothingButTheExplanation) {
  auto o = options();
  o.configError = [] { return std::optional<QString>(QStringLiteral("Rebuild it.")); };
  bool started = false;
  o.started = [&](BrivoApp*) { started = true; };
  await(bootstrap({&window, nullptr}, o));
  auto* screen = window.findChild<MisconfiguredApp*>();
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->findChild<QLabel*>("misconfigured-message")->text(), "Rebuild it.");
  EXPECT_FALSE(started);
  EXPECT_FALSE(window.findChild<BrivoApp*>());
  // No stored keys and no bootstrap line in the log show that start-up stopped before its usual
  // work.
  EXPECT_TRUE(preferences->keys().isEmpty());
  EXPECT_FALSE(log.contains("[bootstrap]"));
}

TEST_F(BootstrapTest, FirebaseFailureIsLoggedAndTheAppOpensWithDefaultSwitches) {
  auto o = options();
  o.firebase = FirebaseOptions{};  // nothing to start Firebase with
  BrivoApp* app = nullptr;
  o.started = [&](BrivoApp* a) { app = a; };
  await(bootstrap({&window, nullptr}, o));
  ASSERT_TRUE(app);
  EXPECT_TRUE(log.contains("[bootstrap] Firebase did not start: "));
  EXPECT_TRUE(log.contains("[bootstrap] API "));
  auto remote = app->container().read(remoteConfigProvider);
  EXPECT_TRUE(remote->flag(QStringLiteral("discover_button_enabled")));
  // The flag alone could also come from fetched settings, so the type is checked to prove that the
  // defaults are in use.
  EXPECT_TRUE(dynamic_cast<DefaultRemoteConfig*>(remote.get()));
  // Nobody can be signed in, so the guard shows the login page.
  EXPECT_EQ(app->container().read(routerProvider)->location(), "/login");
}
