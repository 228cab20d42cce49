#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <memory>
#include <vector>

#include "core/analytics/analytics.h"
#include "core/di/core_providers.h"
#include "core/network/network_providers.h"
#include "fake_call_routes.h"
#include "fake_clock.h"
#include "fake_conversation_routes.h"
#include "fake_service.h"
#include "features/auth/domain/auth_service.h"
#include "features/events/events_fixture.h"
#include "recording_analytics.h"
#include "run_until.h"

// A signed-in user over the fake service's calls and conversations: the real API clients,
// preferences in memory, the fake clock and recorded analytics.
class CallsFixture : public ::testing::Test {
 protected:
  using Json = nlohmann::ordered_json;

  FakeService service;
  FakeEventFeed events{service};
  FakeConversations conversations{events};
  FakeCalls calls{conversations, events};
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<ScriptedTokens> tokens = std::make_shared<ScriptedTokens>();
  std::shared_ptr<QNetworkAccessManager> http = std::make_shared<QNetworkAccessManager>();
  std::shared_ptr<FakeAuthService> auth = std::make_shared<FakeAuthService>();
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::unique_ptr<ProviderContainer> container;
  std::vector<Subscription> kept;

  CallsFixture() {
    installConversationRoutes(service, conversations);
    installCallRoutes(service, calls);
  }

  virtual std::vector<Binding> bindings() { return {}; }

  void start() {
    auth->signIn(QStringLiteral("u1"));
    std::vector<Binding> all = bindings();
    all.insert(
        all.end(),
        {
            bind(authServiceProvider, std::static_pointer_cast<AuthService>(auth)),
            bind(authTokenProvider, std::static_pointer_cast<AuthTokenProvider>(tokens)),
            bind(httpClientProvider, http),
            bind(apiBaseUrlProvider, std::make_shared<QString>(service.baseUrl())),
            bind(clockProvider, std::static_pointer_cast<Clock>(clock)),
            bind(sharedPreferencesProvider, std::static_pointer_cast<PreferenceStore>(prefs)),
            bind(analyticsProvider, std::static_pointer_cast<Analytics>(analytics)),
        });
    container = std::make_unique<ProviderContainer>(std::move(all));
  }

  void TearDown() override {
    drain();
    kept.clear();
    container.reset();
    calls.stopRuns();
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

  // Runs the task to its end, jumping over the client's retry waits on the fake clock.
  template <class T>
  T run(QCoro::Task<T> task) {
    return await(std::move(task), [this] {
      const auto pending = clock->pendingDelays();
      if (!pending.empty() && pending.front() <= std::chrono::milliseconds(1200))
        clock->advanceToNext();
    });
  }

  // The time as the service writes it, `offset` from the fake clock's now.
  std::string at(std::chrono::seconds offset = std::chrono::seconds(0)) const {
    return clock->now().addSecs(offset.count()).toString(Qt::ISODateWithMs).toStdString();
  }

  static FakeService::Response failure(int status, const std::string& code = "oops") {
    return FakeService::Response::json(
        status, Json{{"error", {{"code", code}, {"message", "No."}}}}.dump());
  }

  int fetchesOf(const std::string& id) { return service.count("GET", "/v1/calls/" + id); }
};
