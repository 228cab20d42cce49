#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <chrono>
#include <memory>
#include <vector>

#include "card_kit/card_kinds.h"
#include "core/di/core_providers.h"
#include "core/network/network_providers.h"
#include "fake_clock.h"
#include "fake_conversation_routes.h"
#include "fake_service.h"
#include "features/auth/domain/auth_service.h"
#include "features/browser/presentation/widgets/browser_approval_card.h"
#include "features/conversations/cards/presentation/widgets/conversation_cards.h"
#include "features/conversations/presentation/providers/conversation_live_events.h"
#include "features/conversations/presentation/providers/conversations_providers.h"
#include "features/conversations/presentation/providers/thread_provider.h"
#include "features/events/events_fixture.h"
#include "features/events/live_event_feed.h"
#include "features/service_fixture.h"
#include "run_until.h"

// The HTTP client, noting each request as the application hands it over: the order in which
// requests start, which the order of their arrival at the service need not keep (each may take
// a connection of its own).
class RecordingNetwork : public QNetworkAccessManager {
 public:
  struct Started {
    QByteArray method;
    QString path;
    QByteArray body;
  };
  std::vector<Started> started;

  std::vector<std::string> postedTexts(const QString& path) const {
    std::vector<std::string> out;
    for (const Started& s : started)
      if (s.method == "POST" && s.path == path)
        out.push_back(Json::parse(s.body.toStdString())["text"].get<std::string>());
    return out;
  }

 protected:
  QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                               QIODevice* outgoingData) override {
    QByteArray method = request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
    if (method.isEmpty()) method = op == GetOperation ? "GET" : "POST";
    started.push_back(
        {method, request.url().path(), outgoingData ? outgoingData->peek(1 << 20) : QByteArray()});
    return QNetworkAccessManager::createRequest(op, request, outgoingData);
  }
};

// The conversation routes of the fake service over an in-memory store, and an API client on a
// fake clock talking to them over real HTTP.
class ConversationsServiceFixture : public ::testing::Test {
 protected:
  FakeService service;
  FakeEventFeed feed{service};
  FakeConversations store{feed};
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<ScriptedTokens> tokens = std::make_shared<ScriptedTokens>();
  std::shared_ptr<RecordingNetwork> http = std::make_shared<RecordingNetwork>();
  std::shared_ptr<ApiClient> api =
      std::make_shared<ApiClient>(service.baseUrl(), tokens, http, clock, [](SessionRejection) {});

  ConversationsServiceFixture() { installConversationRoutes(service, store); }

  void TearDown() override {
    // Replies still on their way would wake their coroutines in the next test.
    drain();
    http->clearConnectionCache();
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }

  void drain() { drainRequests(service, *http); }

  // Runs the call to its end, jumping over the client's retry waits on the fake clock.
  template <class T>
  T call(QCoro::Task<T> task) {
    return await(std::move(task), [this] {
      const auto pending = clock->pendingDelays();
      if (pending.size() == 1 && pending.front() < ApiClient::kDeadline) clock->advanceToNext();
    });
  }

  static Json body(const FakeService::Request& request) { return Json::parse(request.body); }
};

// A signed-in user's container over the fake service: the conversation list, threads and the
// live events, which reach them through the registrations the application wires.
class ThreadFixture : public ConversationsServiceFixture {
 protected:
  std::shared_ptr<FakeAuthService> auth = std::make_shared<FakeAuthService>();
  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<LiveEventFeed> liveEvents;
  std::vector<Subscription> kept;

  void start(std::vector<Binding> extra = {}) {
    auth->signIn(QStringLiteral("u1"));
    std::vector<Binding> overrides = std::move(extra);
    for (Binding& binding : serviceBindingsFor(service, clock, auth, tokens, http))
      overrides.push_back(std::move(binding));
    overrides.insert(overrides.end(), {
                                          bindWith(liveEventsProvider,
                                                   [](Ref&) {
                                                     auto events = std::make_shared<LiveEvents>();
                                                     registerConversationEvents(*events);
                                                     return events;
                                                   }),
                                      });
    container = std::make_unique<ProviderContainer>(std::move(overrides));
    liveEvents = std::make_unique<LiveEventFeed>(*container, container->read(liveEventsProvider));
    // The cards as the thread draws them without the payments' own view.
    auto& cards = *container->read(cardKindsProvider);
    registerConversationCards(cards);
    registerBrowserCards(cards);
  }

  void TearDown() override {
    drain();
    liveEvents.reset();
    kept.clear();
    container.reset();
    ConversationsServiceFixture::TearDown();
  }

  // Keeps the thread alive the way a screen does.
  ThreadNotifier& open(const QString& id) {
    kept.push_back(container->keep(threadProvider(id)));
    return *container->read(threadProvider(id));
  }
  ThreadState thread(const QString& id) { return container->readState(threadProvider(id)); }
  QStringList texts(const QString& id) {
    QStringList out;
    const ThreadState state = thread(id);
    for (const Message& m : state.messages) out << m.text;
    return out;
  }
  // Lets the first refresh (scheduled right after the build) reach the service and come back.
  void settle(const QString& id) {
    ASSERT_TRUE(runUntil([&] { return !thread(id).loading; }));
  }

  Json addConversation(const std::string& id, const std::string& status = "idle") {
    return store.addConversation({{"id", id},
                                  {"title", "Dinner"},
                                  {"status", status},
                                  {"updatedAt", FakeConversations::isoNow()}});
  }
};
