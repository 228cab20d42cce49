#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <memory>

#include "core/analytics/analytics.h"
#include "core/utils/preference_store.h"
#include "fake_settings_routes.h"
#include "fake_task_routes.h"
#include "features/apps/sign_in/browser_sign_in.h"
#include "features/conversations/conversations_fixture.h"
#include "recording_analytics.h"

// A signed-in user over the fake service's conversations (the card answers), tasks (the sign-in
// task) and settings (the saved sign-ins), with recorded analytics on the fake clock.
class SignInFixture : public ThreadFixture {
 protected:
  FakeTasks tasks;
  std::shared_ptr<FakeSettings> settings;
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();

  SignInFixture() {
    settings = installSettingsRoutes(service);
    tasks.postMessage = [this](FakeTasks::Json message) { store.addMessage(std::move(message)); };
    tasks.signedIn = [this](const std::string& host) {
      if (addSessionOnDone) settings->addSession(host);
    };
    installTaskRoutes(service, tasks);
  }

  void SetUp() override {
    start({bind(analyticsProvider, std::static_pointer_cast<Analytics>(analytics)),
           bind(sharedPreferencesProvider, std::static_pointer_cast<PreferenceStore>(prefs))});
  }
  void TearDown() override {
    kept.clear();
    ThreadFixture::TearDown();
  }

  BrowserSignInNotifier& signIn(const QString& id = QStringLiteral("swiggy")) {
    return *container->read(browserSignInProvider(id));
  }
  BrowserSignIn state(const QString& id = QStringLiteral("swiggy")) {
    return container->readState(browserSignInProvider(id));
  }
  // Starts a phone sign-in and waits until its task is followed.
  void startPhone(const QString& id = QStringLiteral("swiggy")) {
    call(
        signIn(id).start(SignInMethod::phone, SignInStart{.phone = QStringLiteral("98765 43210")}));
    ASSERT_TRUE(signIn(id).following());
  }
  // Lets the followed task's state catch up: a few beats of the follow timer, each answered.
  bool waitFor(const std::function<bool()>& done, int beats = 12) {
    for (int i = 0; i < beats; ++i) {
      if (runUntil(done, 300)) return true;
      clock->advance(std::chrono::milliseconds(500));
    }
    return runUntil(done, 300);
  }
  std::string taskId() { return tasks.latestSignIn(); }
  // Whether the confirmation has read its look's reply and waits 1500 ms for the next one: the
  // clock may move on only then, or the wait would start after the move.
  bool confirmationWaits() const {
    const auto delays = clock->pendingDelays();
    return std::find(delays.begin(), delays.end(), std::chrono::milliseconds(1500)) != delays.end();
  }

  bool addSessionOnDone = true;
};
