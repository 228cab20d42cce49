#pragma once

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>

#include "app/startup/feature_wiring.h"
#include "core/di/core_providers.h"
#include "core/network/network_providers.h"
#include "fake_clock.h"
#include "fake_identity_routes.h"
#include "fake_platform.h"
#include "fake_service.h"
#include "features/auth/data/app_auth_service.h"
#include "features/auth/data/firebase_auth_gateway.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/browser/data/frame_stores.h"
#include "platform/firebase/firebase_auth_client.h"
#include "reply_in_flight.h"
#include "run_until.h"

// Signs in without a browser: Google's tokens go straight to Firebase.
class DirectGoogleFlow final : public GoogleFlow {
 public:
  DirectGoogleFlow(std::shared_ptr<FirebaseAuthClient> client, FakeIdentity& identity)
      : client_(std::move(client)), identity_(identity) {}
  QCoro::Task<> signIn() override {
    ++signIns;
    co_await client_->signInWithGoogle(QString::fromStdString(identity_.googleIdToken()),
                                       QString::fromStdString(identity_.googleAccessToken()));
  }
  QCoro::Task<> signOut() override {
    ++signOuts;
    co_return;
  }
  int signIns = 0;
  int signOuts = 0;

 private:
  std::shared_ptr<FirebaseAuthClient> client_;
  FakeIdentity& identity_;
};

// The auth layer over the fake service: a Firebase client, the gateway and the auth service,
// and a provider container with every fake bound.
class AuthFixture {
 public:
  AuthFixture() { installIdentityRoutes(service, identity); }

  std::shared_ptr<FirebaseAuthClient> makeClient() {
    return std::make_shared<FirebaseAuthClient>(
        "api-key", FirebaseAuthClient::Endpoints{service.baseUrl(), service.baseUrl()}, http, clock,
        secrets, "brivo.auth.test");
  }

  // Builds the client (restoring a kept session), the service and the container.
  void start() {
    client = makeClient();
    await(client->restore());
    flow = std::make_shared<DirectGoogleFlow>(client, identity);
    auth = std::make_shared<AppAuthService>(std::make_shared<FirebaseAuthGateway>(client, flow));
    container = std::make_unique<ProviderContainer>(std::vector<Binding>{
        bind(authServiceProvider, auth),
        bind(authTokenProvider, auth),
        bind(apiBaseUrlProvider, std::make_shared<QString>(service.baseUrl())),
        bind(httpClientProvider, http),
        bind(clockProvider, clock),
        bind(sharedPreferencesProvider, prefs),
        bind(appLifecycleProvider, lifecycle),
        bind(frameStoresProvider, std::make_shared<FrameStores>(cacheRoot.path())),
    });
    wireFeatures(*container);
  }

  // Lets replies on their way arrive (one that came after would leave its waiting coroutine
  // behind), then closes the client's connections before the service stops, so it never waits on
  // idle ones.
  ~AuthFixture() {
    if (repliesOwed(service, *http)) drainRequests(service, *http);
    container.reset();
    http->clearConnectionCache();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  std::optional<AuthSession> session() { return container->readState(authSessionProvider); }
  std::optional<QString> uid() { return container->readState(currentUidProvider); }
  AsyncValue<AccountAccess> access() { return container->readState(accountAccessProvider); }
  // Runs the event loop until the access has settled on data.
  const AccountAccess* settledAccess() {
    runUntil([&] { return !access().isLoading(); });
    return container->read(accountAccessProvider)->state().valueOrNull();
  }

  FakeService service;
  FakeIdentity identity;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<QNetworkAccessManager> http = std::make_shared<QNetworkAccessManager>();
  std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
  std::shared_ptr<FakeLifecycle> lifecycle = std::make_shared<FakeLifecycle>();
  QTemporaryDir cacheRoot;
  std::shared_ptr<FirebaseAuthClient> client;
  std::shared_ptr<DirectGoogleFlow> flow;
  std::shared_ptr<AppAuthService> auth;
  std::unique_ptr<ProviderContainer> container;
};
