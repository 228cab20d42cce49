// The Discover feed's state over the fake service: the optimistic save with its in-flight guard,
// the revert of a refused change, and reports that never get in the way.
#include <gtest/gtest.h>

#include "core/errors/app_exception.h"
#include "fake_discover_routes.h"
#include "features/discover/presentation/providers/discover_providers.h"
#include "features/service_fixture.h"

namespace {

using Json = nlohmann::ordered_json;

class DiscoverStateTest : public ServiceFixture<FakeDiscover> {
 protected:
  std::vector<Subscription> kept;

  DiscoverStateTest() {
    records.seedForLocalRuns();
    installDiscoverRoutes(service, records);
  }
  ~DiscoverStateTest() override {
    drain();
    kept.clear();
  }

  DiscoverNotifier& loaded() {
    kept.push_back(c().keep(discoverProvider));
    EXPECT_TRUE(settle([&] { return c().readState(discoverProvider).hasValue(); }));
    return *c().read(discoverProvider);
  }
  QStringList saved() { return c().readState(discoverProvider).value().saved; }
  std::vector<std::string> reportedKinds() {
    std::vector<std::string> kinds;
    for (const Json& event : records.events()) kinds.push_back(event.value("kind", ""));
    return kinds;
  }
};

TEST_F(DiscoverStateTest, ASecondTapWhileTheSaveIsUnderWayIsDroppedAndTheSaveIsReportedOnce) {
  DiscoverNotifier& feed = loaded();
  QCoro::Task<> first = feed.toggleSave("bill-watch");
  // The card shows saved before the service answers.
  EXPECT_EQ(saved(), (QStringList{"bill-watch"}));
  await(feed.toggleSave("bill-watch"));
  await(std::move(first));
  EXPECT_EQ(service.count("PUT", "/v1/discover/saved/bill-watch"), 1);
  EXPECT_EQ(records.saved(), (std::vector<std::string>{"bill-watch"}));
  EXPECT_EQ(saved(), (QStringList{"bill-watch"}));
  ASSERT_TRUE(settle([&] { return !records.events().empty(); }));
  EXPECT_EQ(records.events().front().dump(), R"({"kind":"save","idea":"bill-watch"})");
}

TEST_F(DiscoverStateTest, ARefusedUnsavePutsTheIdeaFirstAndReportsNothing) {
  records.setSaved({"inbox-zero", "trip-plan", "bill-watch"});
  DiscoverNotifier& feed = loaded();
  service.enqueue("DELETE", "/v1/discover/saved/bill-watch",
                  FakeService::Response::json(
                      500, R"({"error":{"code":"x","message":"The service had a problem."}})"));
  EXPECT_THROW(await(feed.toggleSave("bill-watch")), ApiException);
  EXPECT_EQ(saved(), (QStringList{"bill-watch", "inbox-zero", "trip-plan"}));
  drain();
  EXPECT_TRUE(reportedKinds().empty());
  // The guard let go: the next tap goes through.
  await(feed.toggleSave("bill-watch"));
  EXPECT_EQ(saved(), (QStringList{"inbox-zero", "trip-plan"}));
}

TEST_F(DiscoverStateTest, AFailedReportChangesNothingAndAFailedReloadKeepsTheFeed) {
  DiscoverNotifier& feed = loaded();
  const DiscoverFeed before = c().readState(discoverProvider).value();
  service.enqueue("POST", "/v1/discover/events", FakeService::Response::json(500, "{}"));
  c().read(discoverReporterProvider)->report({DiscoverEventKind::open, {}, {}});
  drain();
  EXPECT_EQ(service.count("POST", "/v1/discover/events"), 1);
  // A reply that is not an object fails the reload, which keeps what was shown.
  service.enqueue("GET", "/v1/discover", FakeService::Response::json(200, "[1, 2]"));
  EXPECT_ANY_THROW(await(feed.refresh()));
  const AsyncValue<DiscoverFeed> after = c().readState(discoverProvider);
  EXPECT_TRUE(after.hasError());
  EXPECT_EQ(after.value(), before);
}

}  // namespace
