#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <memory>
#include <vector>

#include "core/di/core_providers.h"
#include "core/network/network_providers.h"
#include "fake_clock.h"
#include "fake_service.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/events/events_fixture.h"
#include "run_until.h"

// What a feature's tests over the fake service start from: the service and the fake records it
// serves (`Records`, declared first so it outlives the service), the fake clock, a signed-in
// identity with a scripted token, and the one HTTP client, bound into a container made on first
// use. A fixture installs its routes in its constructor and adds its own bindings in bindings().
template <class Records>
class ServiceFixture : public ::testing::Test {
 protected:
  ServiceFixture() { auth->signIn("u1"); }
  ~ServiceFixture() override { close(); }

  // The service's own: the clock, the identity and its token, the address, the HTTP client.
  std::vector<Binding> serviceBindings() {
    return {
        bind(clockProvider, clock),
        bind(authServiceProvider, auth),
        bind(authTokenProvider, tokens),
        bind(apiBaseUrlProvider, std::make_shared<QString>(service.baseUrl())),
        bind(httpClientProvider, http),
    };
  }
  virtual std::vector<Binding> bindings() { return serviceBindings(); }
  // The container, made on first use so a test may add bindings first.
  ProviderContainer& c() {
    if (!container) container = std::make_unique<ProviderContainer>(bindings());
    return *container;
  }
  // Closes the container, then the idle kept-alive connections, which would hold the fake
  // service's threads at its shutdown.
  void close() {
    container.reset();
    http->clearConnectionCache();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  // Runs the event loop (real network, fake clock) until done holds.
  bool settle(const std::function<bool()>& done) { return runUntil(done); }
  // Lets replies under way arrive.
  void drain() {
    runUntil([] { return false; }, 80);
  }

  Records records;
  FakeService service;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<ScriptedTokens> tokens = std::make_shared<ScriptedTokens>();
  std::shared_ptr<FakeAuthService> auth = std::make_shared<FakeAuthService>();
  std::shared_ptr<QNetworkAccessManager> http = std::make_shared<QNetworkAccessManager>();
  std::unique_ptr<ProviderContainer> container;
};
