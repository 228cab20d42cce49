/*
 * Checks which unlinked connectors the home bar offers as a pair, how long the pair stays and how
 * it is reported. The pure functions are called first with fixed times, so each result depends on
 * the arguments alone. The later tests run the reporter and the provider against a fake service
 * and count the requests it received. In those, the stored pair and the service's answers are put
 * in place before the provider is kept, and the fake clock ends a period of 172800 seconds, two
 * days.
 */
#include "features/apps/domain/home_shortcuts.h"

#include <gtest/gtest.h>

#include "core/platform/app_lifecycle.h"
#include "core/utils/json.h"
#include "core/utils/preference_store.h"
#include "fake_apps_routes.h"
#include "fake_connection_routes.h"
#include "fake_platform.h"
#include "features/apps/data/apps_api.h"
#include "features/apps/data/shortcut_rotation_store.h"
#include "features/apps/domain/connector_catalog.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/apps/presentation/providers/home_shortcut_providers.h"
#include "features/apps/shortcuts/home_shortcuts_provider.h"
#include "features/connections/presentation/providers/connections_providers.h"
#include "features/settings/presentation/providers/settings_lists.h"
#include "sign_in_fixture.h"

namespace {

using Json = nlohmann::ordered_json;

// Fixed and in UTC, so the JSON and key texts below can be compared letter for letter.
const QDateTime kNow(QDate(2026, 3, 5), QTime(9, 7), QTimeZone::utc());

// ---- the rotation

struct RotationCase {
  const char* name;
  QStringList order;
  // The connectors that may be offered now. A stored connector missing from here has been linked
  // since and must leave the pair.
  QStringList candidates;
  std::optional<ShortcutRotation> stored;
  QStringList shown;
  // Equals kNow when a new period starts, and the stored time when the running one goes on.
  QDateTime since;
};

// GoogleTest finds this by argument lookup and prints the case's name on a failure instead of the
// struct's raw bytes.
void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.name; }

std::vector<RotationCase> rotationCases() {
  const QStringList abcd{"a", "b", "c", "d"};
  const QDateTime hourAgo = kNow.addSecs(-3600);
  // Exactly one period back, so the cases that use it also pin the edge: a period is over at
  // 172800 seconds, not one second later.
  const QDateTime expired = kNow.addSecs(-172800);
  // The choice walks the order from just after the shown pair and wraps. With a, b, c, d and an
  // expired c, d it comes to a, b. Within the period only the gaps are filled: a stored a, b with
  // a linked keeps b, moves it to the front, adds c and leaves the start an hour ago. Once both
  // are linked nothing carries the period on, so c, d start at kNow.
  return {
      {"NoPairTakesTheFirstTwo", abcd, abcd, std::nullopt, {"a", "b"}, kNow},
      {"APeriodOverMovesOn", abcd, abcd, ShortcutRotation{{"a", "b"}, expired}, {"c", "d"}, kNow},
      {"AtTheEndItWrapsToTheStart",
       abcd,
       abcd,
       ShortcutRotation{{"c", "d"}, expired},
       {"a", "b"},
       kNow},
      {"OneOptionLeftShowsAlone", abcd, {"c"}, ShortcutRotation{{"a", "b"}, expired}, {"c"}, kNow},
      {"TheShownPairComesBackOnlyWhenNothingElseIsLeft",
       abcd,
       {"a", "b"},
       ShortcutRotation{{"a", "b"}, expired},
       {"a", "b"},
       kNow},
      {"ALinkedOneGivesWayAndTheOtherMovesUpWithinThePeriod",
       abcd,
       {"b", "c", "d"},
       ShortcutRotation{{"a", "b"}, hourAgo},
       {"b", "c"},
       hourAgo},
      {"BothLinkedStartAPeriod",
       abcd,
       {"c", "d"},
       ShortcutRotation{{"a", "b"}, hourAgo},
       {"c", "d"},
       kNow},
      {"AnUnchangedPairKeepsItsSince",
       abcd,
       abcd,
       ShortcutRotation{{"b", "c"}, hourAgo},
       {"b", "c"},
       hourAgo},
      {"AMissingSinceHasExpired",
       abcd,
       abcd,
       ShortcutRotation::fromJson(Json::parse(R"({"shown":["a","b"]})")),
       {"c", "d"},
       kNow},
  };
}

class RotationTest : public ::testing::TestWithParam<RotationCase> {};

TEST_P(RotationTest, PicksThePairForNow) {
  const RotationCase& c = GetParam();
  const ShortcutRotation next = rotateShortcuts(c.stored, kNow, c.order, c.candidates);
  EXPECT_EQ(next.shown, c.shown);
  EXPECT_EQ(next.since, c.since);
}

// The names become part of the test names, so each must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(HomeShortcuts, RotationTest, ::testing::ValuesIn(rotationCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HomeShortcuts, TheDefaultOrderShowsGmailAndWhatsAppThenCalendarAndTrustedPeople) {
  ShortcutInputs inputs;
  inputs.order = defaultConnectorOrder();
  // The service's slug and the connector's id can differ: "googlecalendar" here is what makes
  // "google_calendar" a candidate below.
  inputs.apps =
      QList<ConnectedApp>{{.slug = "gmail"}, {.slug = "whatsapp"}, {.slug = "googlecalendar"}};
  // False is a known answer, namely that there are none. Left unset, the value would be unknown
  // and the connector would be held back.
  inputs.hasTrustedPeople = false;
  inputs.callAssistantSetUp = false;
  // An empty list says that no sign-in is saved, which is not the same as leaving the field unset.
  inputs.signIns = QList<SavedSignIn>{};
  const QStringList candidates = unlinkedConnectors(inputs);
  const ShortcutRotation first = rotateShortcuts(std::nullopt, kNow, inputs.order, candidates);
  EXPECT_EQ(first.shown, QStringList({"gmail", "whatsapp"}));
  // The candidates are the same and exactly one period has passed, so the walk goes on after
  // "whatsapp" and takes the next two.
  const ShortcutRotation later =
      rotateShortcuts(first, kNow.addSecs(172800), inputs.order, candidates);
  EXPECT_EQ(later.shown, QStringList({"google_calendar", "trusted_people"}));
  EXPECT_EQ(shortcutsOf(later).apps.at(1).title, "Trusted People and Places");
}

TEST(HomeShortcuts, OnlyWhatIsKnownToBeUnlinkedIsACandidate) {
  ShortcutInputs inputs;
  // Besides the unknown ones, gmail is connected, notion is not among the listed apps and the last
  // id is in no catalogue, so nothing is left in the first round.
  inputs.order = {"trusted_people", "call_assistant", "gmail",        "notion",
                  "swiggy",         "uber",           "no_such_thing"};
  inputs.apps = QList<ConnectedApp>{{.slug = "gmail", .connected = true}};
  // Unknown people and forwarding, and unknown saved sign-ins, count as linked.
  EXPECT_EQ(unlinkedConnectors(inputs), QStringList());
  inputs.hasTrustedPeople = true;
  inputs.callAssistantSetUp = false;
  // A saved sign-in on a subdomain counts for its app: "m.uber.com" links uber, which leaves
  // swiggy as the browser app still to offer.
  inputs.signIns = QList<SavedSignIn>{{"m.uber.com"}};
  EXPECT_EQ(unlinkedConnectors(inputs), QStringList({"call_assistant", "swiggy"}));
}

TEST(HomeShortcuts, APairIsStoredAsJsonAndAnUnreadableOneIsNone) {
  auto prefs = std::make_shared<MemoryPreferenceStore>();
  ShortcutRotationStore store(prefs);
  const ShortcutRotation pair{{"gmail", "swiggy"}, kNow};
  store.write("u1", pair);
  // The user's id ends the key, so two users on one device keep separate pairs.
  EXPECT_EQ(prefs->value("brivo.home.shortcuts.u1").toString(),
            R"({"shown":["gmail","swiggy"],"since":"2026-03-05T09:07:00.000Z"})");
  EXPECT_EQ(store.read("u1"), pair);
  // This is valid JSON but not an object. It must read as no pair, just as a store without
  // preferences does below.
  prefs->setValue("brivo.home.shortcuts.u1", "[1,2]");
  EXPECT_FALSE(store.read("u1"));
  EXPECT_FALSE(ShortcutRotationStore(nullptr).read("u1"));
  const auto swiggy = ShortcutApp::byId("swiggy");
  ASSERT_TRUE(swiggy);
  EXPECT_EQ(swiggy->asset, "assets/connectors/swiggy.png");
  // Swiggy is linked by a saved browser sign-in and not through the service's app list, so it has
  // no toolkit to look up there.
  EXPECT_FALSE(swiggy->toolkit());
  EXPECT_EQ(ShortcutApp::byId("google_calendar")->toolkit(), "googlecalendar");
  EXPECT_FALSE(ShortcutApp::byId("no_such_thing"));
}

// ---- the reporter

class ShortcutReporterTest : public ConversationsServiceFixture {
 protected:
  FakeApps apps;
  ShortcutReporterTest() { installAppsRoutes(service, apps); }
  // Counts requests, not events: one request can carry several events, as the pair below does.
  int reports() { return service.count("POST", "/v1/apps/shortcuts"); }
};

TEST_F(ShortcutReporterTest, SendsEachKeyOnceAndAgainOnlyAfterAFailureOtherThanARefusal) {
  ShortcutReporter reporter(std::make_shared<AppsApi>(api));
  // The period's start is part of the key, so the same app can be reported again once a new period
  // begins.
  EXPECT_EQ(ShortcutReporter::keyOf("shown", "gmail", kNow),
            "shown:gmail:2026-03-05T09:07:00.000Z");
  reporter.shown({"gmail", "swiggy"}, kNow);
  reporter.shown({"gmail", "swiggy"}, kNow);  // in flight: not sent twice
  ASSERT_TRUE(runUntil([&] { return reports() == 1; }));
  // Lets a wrongly sent second request arrive before the count is checked. Without it the test
  // could pass too early.
  drain();
  ASSERT_EQ(reports(), 1);
  EXPECT_EQ(
      Json::parse(service.requestsTo("POST", "/v1/apps/shortcuts").back().body),
      Json::parse(R"({"events":[{"app":"gmail","kind":"shown","since":"2026-03-05T09:07:00.000Z"},
                           {"app":"swiggy","kind":"shown","since":"2026-03-05T09:07:00.000Z"}]})"));
  const int sent = reports();
  reporter.shown({"gmail", "swiggy"}, kNow);
  drain();
  EXPECT_EQ(reports(), sent);

  // A refused tap is never sent again; a tap lost to a server error is, once its failure is
  // back (until then it counts as in flight).
  service.enqueue("POST", "/v1/apps/shortcuts",
                  FakeService::Response::json(404, R"({"error":{"message":"no"}})"));
  reporter.tapped("gmail", kNow);
  // The request must have arrived before the next answer is queued, or the 500 could go to the
  // wrong tap.
  ASSERT_TRUE(runUntil([&] { return reports() == sent + 1; }));
  service.enqueue("POST", "/v1/apps/shortcuts",
                  FakeService::Response::json(500, R"({"error":{"message":"no"}})"));
  reporter.tapped("swiggy", kNow);
  ASSERT_TRUE(runUntil([&] { return reports() == sent + 2; }));
  // The condition itself taps on each turn. Taps are swallowed while the failed request is still
  // in flight; the first one after its failure is back sends the third request.
  ASSERT_TRUE(runUntil([&] {
    reporter.tapped("swiggy", kNow);
    return reports() == sent + 3;
  }));
  reporter.tapped("gmail", kNow);
  drain();
  EXPECT_EQ(reports(), sent + 3);
}

// ---- the home bar's pair

class HomeShortcutsProviderTest : public SignInFixture {
 protected:
  FakeApps apps;
  HomeShortcutsProviderTest() {
    installAppsRoutes(service, apps);
    // Gmail is the one app in the service's list. The other three in the order below depend on
    // saved browser sign-ins.
    apps.setApps(Json::parse(R"([{"slug":"gmail","name":"Gmail","connected":false}])"));
    apps.setPriority(Json::parse(R"(["gmail","swiggy","zomato","uber"])"));
  }
  QStringList shown() {
    QStringList ids;
    for (const ShortcutApp& app : container->readState(homeShortcutsProvider).apps) ids << app.id;
    return ids;
  }
  // Reads through a fresh store over the same preferences, so it sees what was really written and
  // not the provider's state.
  std::optional<ShortcutRotation> stored() { return ShortcutRotationStore(prefs).read("u1"); }
};

TEST_F(HomeShortcutsProviderTest, ShowsTheStoredPairUntilItsInputsSettleThenRotatesAndMovesOn) {
  const QDateTime hourAgo = clock->now().addSecs(-3600);
  // A single shortcut an hour into its period, so the tests below can tell filling a gap from
  // starting a new period.
  const ShortcutRotation before{{"zomato"}, hourAgo};
  ShortcutRotationStore(prefs).write("u1", before);
  FakeService::Response held = FakeService::Response::json(
      200, R"({"items":[{"slug":"gmail","name":"Gmail","connected":false}]})");
  held.hold = true;
  service.enqueue("GET", "/v1/apps", held);
  kept.push_back(container->keep(homeShortcutsProvider));
  // Once the other inputs have been asked for and the queue is drained, the held app list is what
  // keeps the provider from settling.
  ASSERT_TRUE(runUntil([&] {
    return service.count("GET", "/v1/browser/sessions") == 1 &&
           service.count("GET", "/v1/apps/priority") == 1;
  }));
  drain();
  // The apps still load: the stored pair shows as it is, and nothing is written or reported.
  EXPECT_EQ(shown(), QStringList({"zomato"}));
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(service.count("POST", "/v1/apps/shortcuts"), 0);

  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return shown().size() == 2; }));
  // The one shown stays for its period; the next after it joins.
  EXPECT_EQ(shown(), QStringList({"zomato", "uber"}));
  // In the order gmail, swiggy, zomato, uber the one after zomato is uber. The start stays an hour
  // ago because zomato carries the period on.
  EXPECT_EQ(stored(), ShortcutRotation({{"zomato", "uber"}, hourAgo}));
  ASSERT_TRUE(runUntil([&] { return service.count("POST", "/v1/apps/shortcuts") == 1; }));

  // Zomato gets signed in: the other stays first and the period runs on.
  settings->addSession("www.zomato.com");
  // Adding the session changes only the fake service. The app learns of it through this refresh.
  call(container->read(savedSessionsProvider)->refresh());
  ASSERT_TRUE(runUntil([&] { return !shown().contains("zomato"); }));
  // Uber is last in the order, so the search for its partner wraps to gmail.
  EXPECT_EQ(shown(), QStringList({"uber", "gmail"}));
  EXPECT_EQ(stored()->since, hourAgo);

  // At the period's end the pair moves on by itself.
  clock->advance(std::chrono::seconds(172800 - 3600));
  // Zomato is linked and uber and gmail were just shown, so swiggy is the only new candidate. It
  // comes first and gmail fills the second place.
  ASSERT_TRUE(runUntil([&] { return shown() == QStringList({"swiggy", "gmail"}); }));
  EXPECT_EQ(stored()->since, clock->now());
}

// Back in front after two days in the background, when no timer ran meanwhile: the order is
// asked for again and the next pair comes up at once.
class ShortcutsOnResumeTest : public HomeShortcutsProviderTest {
 protected:
  std::shared_ptr<FakeLifecycle> lifecycle = std::make_shared<FakeLifecycle>();
  // Replaces the inherited set-up without calling it, so analytics and preferences are bound here
  // again beside the lifecycle. The preferences must be the ones that stored() reads.
  void SetUp() override {
    start({bind(analyticsProvider, std::static_pointer_cast<Analytics>(analytics)),
           bind(sharedPreferencesProvider, std::static_pointer_cast<PreferenceStore>(prefs)),
           bind(appLifecycleProvider, std::static_pointer_cast<AppLifecycle>(lifecycle))});
  }
};

TEST_F(ShortcutsOnResumeTest, ReturningToTheFrontReadsTheOrderAndMovesAnExpiredPairOn) {
  kept.push_back(container->keep(homeShortcutsProvider));
  ASSERT_TRUE(runUntil([&] { return shown().size() == 2; }));
  EXPECT_EQ(shown(), QStringList({"gmail", "swiggy"}));
  drain();
  // Taken after the queue is drained, so the check below counts only the request that the return
  // to the front causes.
  const int orders = service.count("GET", "/v1/apps/priority");

  lifecycle->move(AppLifecycleState::hidden);
  apps.setPriority(Json::parse(R"(["uber","zomato","gmail","swiggy"])"));
  const QDateTime later = clock->now().addSecs(2 * 86400);
  // Time is set and not advanced, so the return to the front has to move the pair and not a timer.
  clock->setNow(later);
  lifecycle->move(AppLifecycleState::resumed);
  ASSERT_TRUE(runUntil([&] {
    const AsyncValue<QStringList> order = container->readState(connectorOrderProvider);
    return order.valueOrNull() &&
           *order.valueOrNull() == QStringList({"uber", "zomato", "gmail", "swiggy"});
  }));
  EXPECT_EQ(service.count("GET", "/v1/apps/priority"), orders + 1);
  ASSERT_TRUE(runUntil([&] { return !shown().contains("gmail"); }));
  EXPECT_EQ(stored()->since, later);
  // Only the absence of the old two is checked, because which of uber and zomato comes first
  // depends on the order list in use at the move.
  EXPECT_FALSE(shown().contains("swiggy"));
}

// The trusted people as the service keeps them: "trusted_people" shows only once their list has
// loaded empty, and gives way once the user keeps someone.
class TrustedPeopleShortcutTest : public HomeShortcutsProviderTest {
 protected:
  std::shared_ptr<FakeConnections> people = installConnectionRoutes(service);
  TrustedPeopleShortcutTest() {
    // Runs after the base constructor and so replaces the order set there.
    apps.setPriority(Json::parse(R"(["trusted_people","gmail","swiggy"])"));
  }
};

TEST_F(TrustedPeopleShortcutTest, ShowOnlyWhileTheUserIsKnownToKeepNobody) {
  const ShortcutRotation before{{"swiggy"}, clock->now().addSecs(-3600)};
  ShortcutRotationStore(prefs).write("u1", before);
  FakeService::Response held = FakeService::Response::json(200, R"({"categories":[],"items":[]})");
  held.hold = true;
  service.enqueue("GET", "/v1/connections", held);
  kept.push_back(container->keep(homeShortcutsProvider));
  // With the apps loaded, the held list of people is what still keeps the stored pair in place.
  ASSERT_TRUE(runUntil([&] {
    return service.count("GET", "/v1/connections") == 1 &&
           container->readState(appsProvider).hasValue();
  }));
  drain();
  // The people still load: the stored pair stays and nothing is written.
  EXPECT_EQ(shown(), QStringList({"swiggy"}));
  EXPECT_EQ(stored(), before);

  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return shown().size() == 2; }));
  // Swiggy is last in this order, so the next one wraps to "trusted_people". Once that gives way,
  // gmail takes its place.
  EXPECT_EQ(shown(), QStringList({"swiggy", "trusted_people"}));

  people->add({{"name", "Tavni"}, {"phone", "+919876543210"}});
  call(container->read(connectionsProvider)->refresh());
  ASSERT_TRUE(runUntil([&] { return !shown().contains("trusted_people"); }));
  EXPECT_EQ(shown(), QStringList({"swiggy", "gmail"}));
}

}  // namespace
