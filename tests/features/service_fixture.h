#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "core/di/core_providers.h"
#include "core/network/network_providers.h"
#include "fake_clock.h"
#include "fake_service.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/events/events_fixture.h"
#include "painter_warnings.h"
#include "reply_in_flight.h"
#include "run_until.h"

// What every container over the fake service binds: the clock, the identity and its token source,
// the service's address and the one HTTP client.
inline std::vector<Binding> serviceBindingsFor(const FakeService& service,
                                               std::shared_ptr<Clock> clock,
                                               std::shared_ptr<AuthService> auth,
                                               std::shared_ptr<AuthTokenProvider> tokens,
                                               std::shared_ptr<QNetworkAccessManager> http) {
  return {
      bind(clockProvider, std::move(clock)),
      bind(authServiceProvider, std::move(auth)),
      bind(authTokenProvider, std::move(tokens)),
      bind(apiBaseUrlProvider, std::make_shared<QString>(service.baseUrl())),
      bind(httpClientProvider, std::move(http)),
  };
}

// Records that speak through the service (an event feed) are made once it runs: attach(service).
template <class Records>
concept AttachesToService = requires(Records records, FakeService& service) {
  records.attach(service);
};

// What a feature's tests over the fake service start from: the service and the fake records it
// serves (`Records`, declared first so it outlives the service), the fake clock, a signed-in
// identity with a scripted token, and the one HTTP client, bound into a container made on first
// use. A fixture installs its routes in its constructor and adds its own bindings in bindings().
// Any QPainter warning while it lives fails the test.
template <class Records>
class ServiceFixture : public ::testing::Test {
 protected:
  ServiceFixture() {
    if constexpr (AttachesToService<Records>) records.attach(service);
    auth->signIn("u1");
  }
  ~ServiceFixture() override { close(); }

  // The service's own: the clock, the identity and its token, the address, the HTTP client.
  std::vector<Binding> serviceBindings() {
    return serviceBindingsFor(service, clock, auth, tokens, http);
  }
  virtual std::vector<Binding> bindings() { return serviceBindings(); }
  // The container, made on first use so a test may add bindings first.
  ProviderContainer& c() {
    if (!container) container = std::make_unique<ProviderContainer>(bindings());
    return *container;
  }
  // Closes the container, then the idle kept-alive connections, which would hold the fake
  // service's threads at its shutdown. Replies still on their way arrive first: one that came
  // after would find its client gone and leave its waiting coroutine behind.
  void close() {
    if (repliesOwed(service, *http)) drain();
    container.reset();
    http->clearConnectionCache();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  // Runs the event loop (real network, fake clock) until done holds.
  bool settle(const std::function<bool()>& done) { return runUntil(done); }
  // Lets replies under way arrive: at least 80 ms, and until two rounds in a row bring no new
  // request to the service and leave no reply owed to the client.
  void drain() { drainRequests(service, *http, 40); }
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

  // A painter warning while the feature's widgets are shown fails the test: what it drew is lost.
  FailOnPainterWarnings painterWarnings;
  Records records;
  FakeService service;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<ScriptedTokens> tokens = std::make_shared<ScriptedTokens>();
  std::shared_ptr<FakeAuthService> auth = std::make_shared<FakeAuthService>();
  std::shared_ptr<QNetworkAccessManager> http = std::make_shared<QNetworkAccessManager>();
  std::unique_ptr<ProviderContainer> container;
};
