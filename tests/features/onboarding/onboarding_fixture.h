#pragma once

#include <QSignalSpy>
#include <memory>

#include "app/router/app_router.h"
#include "features/auth/screens/screen_fixture.h"
#include "features/onboarding/presentation/providers/onboarding_providers.h"
#include "features/onboarding/presentation/screens/onboarding_screen.h"

// A signed-in user with active access over the fake service, and the onboarding screen either
// alone or behind a router whose guard reads the real onboarded flag.
class OnboardingFixture : public ScreenFixture {
 protected:
  static constexpr auto kMemories = "/v1/memories";

  std::unique_ptr<AppRouter> router;
  QStringList locations;

  void SetUp() override {
    service.on("POST", kMemories, [](const FakeService::Request&) {
      return FakeService::Response::json(
          200, R"({"id":"m1","text":"noted","createdAt":"2024-05-01T10:00:00Z"})");
    });
  }

  void TearDown() override {
    router.reset();
    ScreenFixture::TearDown();
  }

  void startSignedIn(std::vector<Binding> extra = {}) {
    startScreens(std::move(extra));
    signIn();
    ASSERT_TRUE(settledAccess());
    service.clearRequests();
  }

  bool onboarded() { return container->readState(onboardedProvider); }
  std::optional<bool> stored(const QString& uid = QStringLiteral("uid-ada")) {
    return prefs->getBool(OnboardedNotifier::keyFor(uid));
  }

  OnboardingScreen* showAlone() { return show(new OnboardingScreen(*container)); }

  // The router starts at "/"; the guard sends a user who is not onboarded to the screen.
  OnboardingScreen* openThroughRouter() {
    auto screens = std::make_shared<ScreenRegistry>();
    registerOnboardingScreen(*screens);
    RouterBindings bindings;
    bindings.inputs = [](ProviderContainer& c) {
      return RedirectInputs{.signedIn = true,
                            .access = AccessValue::active,
                            .onboarded = c.readState(onboardedProvider)};
    };
    router = std::make_unique<AppRouter>(*container, bindings, screens);
    QObject::connect(router.get(), &AppRouter::locationChanged, router.get(),
                     [this](const QString& location) { locations << location; });
    show(router->rootNavigator());
    return qobject_cast<OnboardingScreen*>(router->currentScreen());
  }

  // Lets the fade and the dots finish on the fake clock.
  void finishMotion() {
    clock->advance(std::chrono::milliseconds(400));
    settle();
  }

  // The texts of the memories the service received.
  QStringList sentMemories() const {
    QStringList out;
    for (const auto& request : service.requestsTo("POST", kMemories))
      out << QString::fromStdString(Json::parse(request.body).value("text", std::string()));
    return out;
  }
};
