#pragma once

#include <QAbstractButton>
#include <memory>

#include "core/analytics/analytics.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/dialogs.h"
#include "fake_settings_routes.h"
#include "features/auth/screens/screen_fixture.h"
#include "features/settings/data/settings_api.h"
#include "features/settings/presentation/providers/settings_lists.h"
#include "recording_analytics.h"

// A signed-in user over the fake service with the settings routes, the real settings layer and a
// themed window for the screens; analytics are recorded.
class SettingsFixture : public ScreenFixture {
 protected:
  std::shared_ptr<FakeSettings> settings = installSettingsRoutes(service);
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::vector<Subscription> kept;

  void startSignedIn() {
    startScreens({bind(analyticsProvider, analytics)});
    signIn();
    ASSERT_TRUE(settledAccess());
    service.clearRequests();
  }

  void TearDown() override {
    kept.clear();
    service.releaseHeld();
    ScreenFixture::TearDown();
  }

  std::shared_ptr<SettingsApi> api() { return container->read(settingsApiProvider); }

  // Keeps the list alive and waits for its first load to end.
  template <class N>
  N& loaded(const NotifierProvider<N>& provider) {
    kept.push_back(container->keep(provider));
    EXPECT_TRUE(runUntil([&] { return !container->readState(provider).isLoading(); }));
    return *container->read(provider);
  }

  // The body of the only request to method + path, parsed.
  Json bodyOf(const std::string& method, const std::string& path) {
    const auto requests = service.requestsTo(method, path);
    EXPECT_EQ(requests.size(), 1u) << method << " " << path;
    return requests.empty() ? Json() : Json::parse(requests.back().body);
  }

  static FakeService::Response failure(int status, const std::string& message = "No.") {
    return FakeService::Response::json(
        status, Json{{"error", {{"code", "test"}, {"message", message}}}}.dump());
  }

  // The request that the service holds until releaseHeld.
  static FakeService::Response held(FakeService::Response response) {
    response.hold = true;
    return response;
  }

  // The dialogs and sheets on top of the window.
  ConfirmDialog* confirmDialog() const { return window->findChild<ConfirmDialog*>(); }
  void answer(bool yes) {
    ConfirmDialog* dialog = nullptr;
    ASSERT_TRUE(runUntil([&] { return (dialog = confirmDialog()) && dialog->isVisible(); }));
    click(yes ? dialog->confirmButton() : dialog->cancelButton());
    settle();
  }
  BrivoSheet* sheet() const {
    for (auto* s : window->findChildren<BrivoSheet*>())
      if (!s->isClosed()) return s;
    return nullptr;
  }

  void finishMotion() {
    clock->advance(std::chrono::milliseconds(1000));
    settle();
  }
};
