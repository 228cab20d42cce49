#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <memory>
#include <vector>

#include "core/analytics/analytics.h"
#include "core/di/core_providers.h"
#include "core/network/image_stores.h"
#include "core/network/network_providers.h"
#include "core/platform/app_lifecycle.h"
#include "core/platform/url_launcher.h"
#include "fake_apps_routes.h"
#include "fake_clock.h"
#include "fake_home_routes.h"
#include "fake_platform.h"
#include "fake_service.h"
#include "features/auth/domain/auth_service.h"
#include "features/events/events_fixture.h"
#include "recording_analytics.h"
#include "run_until.h"

// The system browser the consent page hands links to: it remembers them and answers as told.
class ConsentBrowser final : public UrlLauncher {
 public:
  QList<QUrl> launched;
  bool answer = true;
  QCoro::Task<bool> launch(QUrl url, LaunchMode mode) override {
    EXPECT_EQ(mode, LaunchMode::externalApplication);
    launched.append(url);
    co_return answer;
  }
};

// A signed-in user over the fake service's For You and apps routes: the real API clients,
// preferences in memory, the fake clock, a recording launcher and recorded analytics.
class ForYouServiceFixture : public ::testing::Test {
 protected:
  FakeHome home;
  FakeApps apps;
  FakeService service;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<ScriptedTokens> tokens = std::make_shared<ScriptedTokens>();
  std::shared_ptr<QNetworkAccessManager> http = std::make_shared<QNetworkAccessManager>();
  std::shared_ptr<FakeAuthService> auth = std::make_shared<FakeAuthService>();
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::shared_ptr<ConsentBrowser> launcher = std::make_shared<ConsentBrowser>();
  std::shared_ptr<FakeLifecycle> lifecycle = std::make_shared<FakeLifecycle>();
  std::unique_ptr<ProviderContainer> container;
  std::vector<Subscription> kept;

  ForYouServiceFixture() {
    installHomeRoutes(service, home);
    installAppsRoutes(service, apps);
  }

  void start(std::vector<Binding> extra = {}) {
    auth->signIn(QStringLiteral("u1"));
    std::vector<Binding> bindings = std::move(extra);
    bindings.insert(
        bindings.end(),
        {
            bind(authServiceProvider, std::static_pointer_cast<AuthService>(auth)),
            bind(authTokenProvider, std::static_pointer_cast<AuthTokenProvider>(tokens)),
            bind(httpClientProvider, http),
            bind(apiBaseUrlProvider, std::make_shared<QString>(service.baseUrl())),
            bind(clockProvider, std::static_pointer_cast<Clock>(clock)),
            bind(sharedPreferencesProvider, std::static_pointer_cast<PreferenceStore>(prefs)),
            bind(analyticsProvider, std::static_pointer_cast<Analytics>(analytics)),
            bind(urlLauncherProvider, std::static_pointer_cast<UrlLauncher>(launcher)),
            bind(appLifecycleProvider, std::static_pointer_cast<AppLifecycle>(lifecycle)),
            bind(imageStoreRootProvider, std::make_shared<QString>(imageRoot())),
        });
    container = std::make_unique<ProviderContainer>(std::move(bindings));
  }

  void TearDown() override {
    drain();
    kept.clear();
    container.reset();
    service.releaseHeld();
    http->clearConnectionCache();
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }

  // Lets requests still on their way reach the service and come back.
  void drain() {
    size_t seen = service.requests().size();
    for (int quiet = 0; quiet < 2;) {
      runUntil([] { return false; }, 30);
      const size_t now = service.requests().size();
      quiet = now == seen ? quiet + 1 : 0;
      seen = now;
    }
  }

  // Runs the call to its end, jumping over the client's retry waits on the fake clock; `meanwhile`
  // runs between rounds too.
  template <class T>
  T call(QCoro::Task<T> task, std::function<void()> meanwhile = {}) {
    return await(std::move(task), [this, meanwhile] {
      if (meanwhile) meanwhile();
      const auto pending = clock->pendingDelays();
      if (!pending.empty() && pending.front() <= std::chrono::milliseconds(1200))
        clock->advanceToNext();
    });
  }

  static QString imageRoot() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/for-you-test-images");
  }

  static FakeService::Response failure(int status, const std::string& message = "No.") {
    return FakeService::Response::json(
        status, nlohmann::ordered_json{{"error", {{"code", "test"}, {"message", message}}}}.dump());
  }
  static nlohmann::ordered_json body(const FakeService::Request& request) {
    return nlohmann::ordered_json::parse(request.body);
  }
};
