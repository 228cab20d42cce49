// The apps' live events over the fake service: its consent page announces the connected app and
// the linked accounts, and the announcements reach the lists through the dispatcher, only while
// the lists exist; a resync the service asks for reloads them.
#include "features/apps/presentation/providers/apps_live_events.h"

#include <QNetworkReply>
#include <QPointer>
#include <mutex>

#include "core/utils/log.h"
#include "features/apps/presentation/providers/accounts_providers.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/events/live_event_feed.h"
#include "features/for_you/for_you_fixture.h"

namespace {

using Json = nlohmann::ordered_json;

class AppsLiveEventsTest : public ForYouServiceFixture {
 protected:
  void SetUp() override {
    apps.seedForLocalRuns();
    // The fake announces from its own thread; the stream hands the events over on this one.
    apps.publish = [this](Json event) {
      std::lock_guard lock(mutex_);
      published_.push_back(std::move(event));
    };
    start();
    feed = std::make_unique<LiveEventFeed>(*container, &registerAppsEvents);
  }
  void TearDown() override {
    feed.reset();
    ForYouServiceFixture::TearDown();
  }

  // Hands over what the fake service announced since the last call; how many.
  size_t deliverAnnounced() {
    std::vector<Json> events;
    {
      std::lock_guard lock(mutex_);
      events.swap(published_);
    }
    for (Json& event : events) feed->deliver(AppEvent::fromJson(std::move(event)));
    return events.size();
  }

  // What the system browser does with a consent address: the page loads.
  void visit(const QUrl& url) {
    QPointer<QNetworkReply> reply = http->get(QNetworkRequest(url));
    ASSERT_TRUE(runUntil([&] { return !reply || reply->isFinished(); }));
    ASSERT_EQ(reply->error(), QNetworkReply::NoError);
    reply->deleteLater();
  }

  template <class N>
  void load(const NotifierProvider<N>& provider) {
    kept.push_back(container->keep(provider));
    ASSERT_TRUE(runUntil([&] { return container->readState(provider).hasValue(); }));
  }
  QList<ConnectedApp> appList() { return container->readState(appsProvider).value(); }
  QStringList addresses() {
    QStringList out;
    for (const Account& account : container->readState(accountsProvider).value())
      out << account.address;
    return out;
  }

  std::unique_ptr<LiveEventFeed> feed;

 private:
  std::mutex mutex_;
  std::vector<Json> published_;
};

TEST_F(AppsLiveEventsTest, TheConsentPageAnnouncesTheAppAndItShowsConnectedWithoutAReload) {
  load(appsProvider);
  AppsNotifier& notifier = *container->read(appsProvider);
  ASSERT_EQ(call(notifier.connectInApp("notion", AppEntry::appsList)),
            ConnectResult::openedOutside);
  ASSERT_EQ(launcher->launched.size(), 1);
  const int loads = service.count("GET", "/v1/apps");

  visit(launcher->launched.first());
  ASSERT_EQ(deliverAnnounced(), 1u);
  // In its place in the service's order, connected, and nothing fetched for it.
  QStringList slugs;
  for (const ConnectedApp& app : appList()) slugs << app.slug;
  EXPECT_EQ(slugs, (QStringList{"gmail", "googlecalendar", "slack", "notion"}));
  EXPECT_TRUE(appList().last().connected);
  EXPECT_EQ(notifier.linked(), (QStringList{"googlecalendar", "slack", "notion"}));
  // An app the list did not hold joins at its end.
  apps.markConnected("linear");
  deliverAnnounced();
  EXPECT_EQ(appList().last().slug, "linear");
  EXPECT_EQ(service.count("GET", "/v1/apps"), loads);

  // A record that names no app goes nowhere, and says so once.
  LogCapture log;
  const QList<ConnectedApp> before = appList();
  feed->deliver("app.updated", {{"name", "Nameless"}, {"connected", true}}, std::nullopt);
  feed->deliver("app.updated", Json::object(), std::nullopt);
  EXPECT_EQ(appList(), before);
  EXPECT_EQ(log.lines(), QStringList{"[events] app.updated without a slug"});
}

TEST_F(AppsLiveEventsTest, TheAccountsAnnouncedReplaceTheListWhole) {
  load(accountsProvider);
  const int loads = service.count("GET", "/v1/accounts");
  visit(QUrl(service.baseUrl() + "/_fake/consent?app=gmail&another=1"));
  deliverAnnounced();
  EXPECT_EQ(addresses(),
            (QStringList{"me@example.com", "me@work.example.com", "new3@example.com"}));
  EXPECT_EQ(container->readState(accountsProvider).value().last().apps, QStringList{"gmail"});
  EXPECT_EQ(service.count("GET", "/v1/accounts"), loads);

  // Data without a list of accounts says nothing of them; an empty list is a list.
  LogCapture log;
  feed->deliver("accounts.updated", Json::object(), std::nullopt);
  feed->deliver("accounts.updated", {{"items", Json{{"nested", true}}}}, std::nullopt);
  EXPECT_EQ(addresses().size(), 3);
  EXPECT_EQ(log.lines(), QStringList{"[events] accounts.updated without an items list"});
  feed->deliver("accounts.updated", {{"items", Json::array()}}, std::nullopt);
  EXPECT_TRUE(addresses().isEmpty());
}

TEST_F(AppsLiveEventsTest, NothingIsLoadedForAnnouncementsNobodyShows) {
  apps.markConnected("notion");
  apps.addAccount("gmail");
  EXPECT_EQ(deliverAnnounced(), 2u);
  feed->dispatcher().resync(true, true);
  drain();
  EXPECT_FALSE(container->exists(appsProvider));
  EXPECT_FALSE(container->exists(accountsProvider));
  EXPECT_EQ(service.count("GET", "/v1/apps"), 0);
  EXPECT_EQ(service.count("GET", "/v1/accounts"), 0);
}

TEST_F(AppsLiveEventsTest, OnlyAResyncTheServiceAsksForReloadsAppsAndAccounts) {
  load(appsProvider);
  load(accountsProvider);
  struct Case {
    bool resumed;
    bool resync;
    int reloads;
  };
  for (const Case c : {Case{true, false, 0}, Case{false, true, 1}, Case{true, true, 1}}) {
    const int appLoads = service.count("GET", "/v1/apps");
    const int accountLoads = service.count("GET", "/v1/accounts");
    feed->dispatcher().resync(c.resumed, c.resync);
    drain();
    EXPECT_EQ(service.count("GET", "/v1/apps"), appLoads + c.reloads) << c.resumed << c.resync;
    EXPECT_EQ(service.count("GET", "/v1/accounts"), accountLoads + c.reloads)
        << c.resumed << c.resync;
  }
  // What the reload brings shows: an app connected while the stream was away.
  apps.setApps(Json::array({{{"slug", "gmail"}, {"connected", true}}}));
  feed->dispatcher().resync(false, true);
  ASSERT_TRUE(runUntil([&] { return appList().size() == 1; }));
  EXPECT_TRUE(appList().first().connected);
}

}  // namespace
