/*
 * Joins the separate fakes so that a step in one shows in the others: a task's message lands in
 * the conversation's store and a finished sign-in becomes a saved session. The constructor
 * installs the routes, and startScreens() then opens the window with the recording doubles bound.
 * The service's data should be set before that call, and find(), tap() and answer() need the
 * window it makes.
 */
#pragma once

#include <QTest>
#include <chrono>
#include <memory>

#include "core/analytics/analytics.h"
#include "core/platform/app_lifecycle.h"
#include "core/platform/url_launcher.h"
#include "core/widgets/confirm_dialog.h"
#include "fake_apps_routes.h"
#include "fake_platform.h"
#include "fake_settings_routes.h"
#include "fake_task_routes.h"
#include "features/conversations/screens/thread_screen_fixture.h"
#include "recording_analytics.h"

// The browser the consent pages go to: it notes them and opens nothing.
class NotingBrowser final : public UrlLauncher {
 public:
  QList<QUrl> launched;
  QCoro::Task<bool> launch(QUrl url, LaunchMode) override {
    launched.append(url);
    co_return true;
  }
};

// The apps screens over the fake service: the user's apps, the saved sign-ins, the sign-in tasks
// and the user's record, with recorded analytics, a noting browser and a lifecycle the test moves.
class AppsScreenFixture : public ScreenOverServiceFixture {
 protected:
  FakeApps apps;
  FakeTasks tasks;
  std::shared_ptr<FakeSettings> settings;
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::shared_ptr<NotingBrowser> browser = std::make_shared<NotingBrowser>();
  std::shared_ptr<FakeLifecycle> lifecycle = std::make_shared<FakeLifecycle>();

  AppsScreenFixture() {
    settings = installSettingsRoutes(service);
    // Both hooks are set before the task routes are installed, so no task can finish without them.
    // They capture the fixture, which owns the fakes.
    tasks.postMessage = [this](FakeTasks::Json message) { store.addMessage(std::move(message)); };
    tasks.signedIn = [this](const std::string& host) { settings->addSession(host); };
    installTaskRoutes(service, tasks);
    installAppsRoutes(service, apps);
    service.on("GET", "/v1/me", [](const FakeService::Request&) {
      return FakeService::Response::json(
          200, R"({"id":"u1","email":"asha@gmail.com","provider":"google.com"})");
    });
  }

  void startScreens() {
    startWindow({bind(analyticsProvider, std::static_pointer_cast<Analytics>(analytics)),
                 bind(urlLauncherProvider, std::static_pointer_cast<UrlLauncher>(browser)),
                 bind(appLifecycleProvider, std::static_pointer_cast<AppLifecycle>(lifecycle))});
  }

  // Lets pending redraws finish before it looks, so the result belongs to the current screen. It
  // is null when nothing has the key, and hidden widgets are found too.
  template <class W = QWidget>
  W* find(const QString& key) const {
    settleUi();
    return window->findChild<W*>(key);
  }
  // A failed assertion in here leaves only this helper. The test goes on, so what follows a tap
  // must still check its own result.
  void tap(const QString& key) {
    QWidget* target = find(key);
    ASSERT_NE(target, nullptr) << key.toStdString();
    ASSERT_TRUE(target->isEnabled()) << key.toStdString();
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    settleUi();
  }
  // Answers the confirm dialog on screen.
  void answer(bool yes) {
    // Waits for the dialog because it may open some turns after the tap that asked for it.
    ConfirmDialog* dialog = nullptr;
    ASSERT_TRUE(
        runUntil([&] { return (dialog = window->findChild<ConfirmDialog*>()) != nullptr; }));
    QAbstractButton* button = yes ? dialog->confirmButton() : dialog->cancelButton();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    clock->advance(std::chrono::milliseconds(400));
    settleUi();
  }
  QStringList captured() const {
    QStringList names;
    for (const auto& [name, properties] : analytics->captured) names << name;
    return names;
  }
};
