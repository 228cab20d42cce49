/*
 * Gives tests a signed-in session whose requests are answered by a fake service, with preferences,
 * analytics, the browser and the app lifecycle replaced by objects the test holds. The constructor
 * installs the routes over the shared records, start signs in and makes the container, and
 * bindings supplies what it is made from. TearDown then takes it all down in a fixed order.
 */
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
#include "features/service_fixture.h"
#include "recording_analytics.h"
#include "run_until.h"

// The system browser the consent page hands links to: it remembers them and answers as told.
class ConsentBrowser final : public UrlLauncher {
 public:
  QList<QUrl> launched;
  bool answer = true;
  // Any mode but the external browser fails the test. The address is recorded even when the answer
  // is false, so a refused launch can still be checked.
  QCoro::Task<bool> launch(QUrl url, LaunchMode mode) override {
    EXPECT_EQ(mode, LaunchMode::externalApplication);
    launched.append(url);
    co_return answer;
  }
};

// The fake service's For You (home) and apps records.
struct ForYouRecords {
  FakeHome home;
  FakeApps apps;
};

// A signed-in user over the fake service's For You and apps routes: the real API clients,
// preferences in memory, the fake clock, a recording launcher and recorded analytics.
class ForYouServiceFixture : public ServiceFixture<ForYouRecords> {
 protected:
  // References into the base's records, so the routes and the test work on the same data.
  FakeHome& home = records.home;
  FakeApps& apps = records.apps;
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::shared_ptr<ConsentBrowser> launcher = std::make_shared<ConsentBrowser>();
  std::shared_ptr<FakeLifecycle> lifecycle = std::make_shared<FakeLifecycle>();
  // Subscriptions a test wants held until its end; TearDown drops them before the container
  // closes.
  std::vector<Subscription> kept;

  ForYouServiceFixture() {
    installHomeRoutes(service, home);
    installAppsRoutes(service, apps);
  }

  // Makes the container; extra bindings come first and win.
  void start(std::vector<Binding> extra = {}) {
    auth->signIn(QStringLiteral("u1"));
    // Has to be set before the container is made, since bindings reads it.
    extra_ = std::move(extra);
    c();
  }

  std::vector<Binding> bindings() override {
    // Where a provider is bound twice the earlier entry wins: the test's own, then the service's,
    // then the defaults below.
    std::vector<Binding> list = extra_;
    for (Binding& b : serviceBindings()) list.push_back(std::move(b));
    list.insert(
        list.end(),
        {
            bind(sharedPreferencesProvider, std::static_pointer_cast<PreferenceStore>(prefs)),
            bind(analyticsProvider, std::static_pointer_cast<Analytics>(analytics)),
            bind(urlLauncherProvider, std::static_pointer_cast<UrlLauncher>(launcher)),
            bind(appLifecycleProvider, std::static_pointer_cast<AppLifecycle>(lifecycle)),
            bind(imageStoreRootProvider, std::make_shared<QString>(imageRoot())),
        });
    return list;
  }

  void TearDown() override {
    drain();
    kept.clear();
    close();
    service.releaseHeld();
    // Deferred deletions are sent explicitly, as no event loop is running here to do it; the
    // second round catches what the first one posted.
    for (int i = 0; i < 2; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }

  static QString imageRoot() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/for-you-test-images");
  }

  static FakeService::Response failure(int status, const std::string& message = "No.") {
    return FakeService::Response::json(
        status, nlohmann::ordered_json{{"error", {{"code", "test"}, {"message", message}}}}.dump());
  }
  // Throws when the body is not JSON, which fails the test.
  static nlohmann::ordered_json body(const FakeService::Request& request) {
    return nlohmann::ordered_json::parse(request.body);
  }

 private:
  std::vector<Binding> extra_;
};
