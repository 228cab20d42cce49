#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <memory>

#include "core/di/core_providers.h"
#include "core/network/network_providers.h"
#include "core/platform/url_launcher.h"
#include "fake_clock.h"
#include "fake_media_routes.h"
#include "fake_platform.h"
#include "fake_service.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/events/events_fixture.h"
#include "features/media/data/private_files.h"
#include "run_until.h"

// The media feature over the fake service: a signed-in user, scripted tokens, the fake clock,
// the media routes and a private folder under a temporary root.
class MediaFixture : public ::testing::Test {
 protected:
  MediaFixture() {
    installMediaRoutes(service, media);
    auth->signIn("u1");
  }
  ~MediaFixture() override {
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
        bind(urlLauncherProvider, launcher),
        bind(privateFilesRootProvider, std::make_shared<QString>(root.path() + "/private")),
    };
  }
  ProviderContainer& c() {
    if (!container) container = std::make_unique<ProviderContainer>(bindings());
    return *container;
  }

  FakeMedia media;  // outlives the service that serves it
  FakeService service;
  QTemporaryDir root;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<ScriptedTokens> tokens = std::make_shared<ScriptedTokens>();
  std::shared_ptr<FakeAuthService> auth = std::make_shared<FakeAuthService>();
  std::shared_ptr<QNetworkAccessManager> http = std::make_shared<QNetworkAccessManager>();
  std::shared_ptr<OpenedFilesLauncher> launcher = std::make_shared<OpenedFilesLauncher>();
  std::unique_ptr<ProviderContainer> container;
};
