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
#include "features/service_fixture.h"
#include "recording_analytics.h"
#include "run_until.h"

// The fake service's conversations and calls, with the event feed they speak through.
struct CallsRecords {
  void attach(FakeService& service) {
    events = std::make_unique<FakeEventFeed>(service);
    conversations = std::make_unique<FakeConversations>(*events);
    calls = std::make_unique<FakeCalls>(*conversations, *events);
  }
  std::unique_ptr<FakeEventFeed> events;
  std::unique_ptr<FakeConversations> conversations;
  std::unique_ptr<FakeCalls> calls;
};

// A signed-in user over the fake service's calls and conversations: the real API clients,
// preferences in memory, the fake clock and recorded analytics.
class CallsFixture : public ServiceFixture<CallsRecords> {
 protected:
  using Json = nlohmann::ordered_json;

  FakeEventFeed& events = *records.events;
  FakeConversations& conversations = *records.conversations;
  FakeCalls& calls = *records.calls;
  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::vector<Subscription> kept;

  CallsFixture() {
    installConversationRoutes(service, conversations);
    installCallRoutes(service, calls);
  }

  std::vector<Binding> bindings() override {
    std::vector<Binding> all = serviceBindings();
    all.push_back(
        bind(sharedPreferencesProvider, std::static_pointer_cast<PreferenceStore>(prefs)));
    all.push_back(bind(analyticsProvider, std::static_pointer_cast<Analytics>(analytics)));
    return all;
  }

  void start() {
    auth->signIn(QStringLiteral("u1"));
    c();
  }

  void TearDown() override {
    drain();
    kept.clear();
    close();
    calls.stopRuns();
    service.releaseHeld();
    for (int i = 0; i < 2; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }

  // Runs the task to its end, jumping over the client's retry waits on the fake clock.
  template <class T>
  T run(QCoro::Task<T> task) {
    return ServiceFixture::call(std::move(task));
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
