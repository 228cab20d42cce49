#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <memory>

#include "core/di/core_providers.h"
#include "core/network/network_providers.h"
#include "fake_clock.h"
#include "fake_service.h"
#include "fake_task_routes.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/events/events_fixture.h"
#include "run_until.h"

// The browser and task features over the fake service: a signed-in user, a scripted token, the
// fake clock, and the task, workspace and frame routes.
class TaskFixture : public ::testing::Test {
 protected:
  TaskFixture() {
    installTaskRoutes(service, tasks);
    auth->signIn("u1");
  }
  ~TaskFixture() override {
    container.reset();
    http->clearConnectionCache();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  std::vector<Binding> bindings() {
    return {
        bind(clockProvider, clock),
        bind(authServiceProvider, auth),
        bind(authTokenProvider, tokens),
        bind(apiBaseUrlProvider, std::make_shared<QString>(service.baseUrl())),
        bind(httpClientProvider, http),
    };
  }
  // The container, made on first use so a test may add bindings first.
  ProviderContainer& c() {
    if (!container) container = std::make_unique<ProviderContainer>(bindings());
    return *container;
  }
  // Runs the event loop (real network, fake clock) until done holds.
  bool settle(const std::function<bool()>& done) { return runUntil(done); }
  // Lets replies under way arrive.
  void drain() {
    runUntil([] { return false; }, 80);
  }

  FakeTasks tasks;  // outlives the service that serves it
  FakeService service;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<ScriptedTokens> tokens = std::make_shared<ScriptedTokens>();
  std::shared_ptr<FakeAuthService> auth = std::make_shared<FakeAuthService>();
  std::shared_ptr<QNetworkAccessManager> http = std::make_shared<QNetworkAccessManager>();
  std::unique_ptr<ProviderContainer> container;
};
