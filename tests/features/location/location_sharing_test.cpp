// When the client takes a fix and tells the service, and what it keeps: the last fix, the named
// place, the one share at a time, the open-time share's single question per user.
#include <iostream>

#include "core/errors/detach.h"
#include "fake_conversation_routes.h"
#include "fake_device_location.h"
#include "features/conversations/presentation/providers/thread_provider.h"
#include "features/location/presentation/message_location.h"
#include "features/location/presentation/providers/live_location_provider.h"
#include "features/location/presentation/share_location_on_open.h"
#include "places_fixture.h"
#include "scripted_position_source.h"

namespace {

class LocationSharingTest : public PlacesFixture {
 protected:
  std::shared_ptr<FakeDeviceLocation> device = std::make_shared<FakeDeviceLocation>(clock);

  void SetUp() override { startSignedIn({bind(deviceLocationProvider, device)}); }

  std::shared_ptr<LiveLocationNotifier> live() { return container->read(liveLocationProvider); }
  std::optional<LivePlace> place() {
    const auto state = container->readState(liveLocationProvider);
    return state.hasValue() ? state.value() : std::nullopt;
  }
  std::optional<LastFix> lastFix() { return container->readState(lastFixProvider); }
  bool openDone() { return container->readState(openFixDoneProvider); }
  int reports() { return service.count("POST", "/v1/location"); }
  std::optional<QString> shareNow() { return await(live()->shareNow()); }
  void shareOnOpen() { await(live()->shareOnOpen()); }
  void signInAgain() {
    await(container->read(authServiceProvider)->signOut());
    ASSERT_TRUE(runUntil([&] { return !uid(); }));
    signIn();
  }
};

TEST_F(LocationSharingTest, TwoCallsDuringAShareMakeOneFixAndOneReport) {
  using namespace std::chrono_literals;
  device->fixTakes = 2s;
  std::vector<std::optional<QString>> answers;
  auto ask = [&]() -> QCoro::Task<> { answers.push_back(co_await live()->shareNow()); };
  detach(ask(), "test: first");
  detach(ask(), "test: second");
  EXPECT_TRUE(live()->sharing());
  clock->advance(2s);
  ASSERT_TRUE(runUntil([&] { return answers.size() == 2; }));
  EXPECT_EQ(answers, (std::vector<std::optional<QString>>{std::nullopt, std::nullopt}));
  EXPECT_EQ(device->fixes, 1);
  EXPECT_EQ(reports(), 1);
  EXPECT_FALSE(live()->sharing());
  ASSERT_TRUE(place());
  EXPECT_EQ(place()->label, "Indiranagar");
  EXPECT_EQ(place()->point, device->fix);

  // Once it is over, the next call starts a share of its own.
  device->fixTakes = 0s;
  EXPECT_EQ(shareNow(), std::nullopt);
  EXPECT_EQ(device->fixes, 2);
}

struct ShareFailure {
  const char* name;
  LocationAccess access;
  bool fixFails;
  bool reportFails;
  QString text;
  bool fixKept;
};

class LocationShareFailure : public LocationSharingTest,
                             public ::testing::WithParamInterface<ShareFailure> {};

TEST_P(LocationShareFailure, GivesItsSentenceAndKeepsTheFixOnlyWhenThereWasOne) {
  const ShareFailure& c = GetParam();
  device->accessAnswer = c.access;
  if (c.fixFails)
    device->failure =
        std::make_exception_ptr(PositionUnavailable(PositionUnavailable::Reason::failed));
  if (c.reportFails) service.enqueue("POST", "/v1/location", failure(500));
  EXPECT_EQ(shareNow(), c.text);
  EXPECT_EQ(lastFix().has_value(), c.fixKept);
  EXPECT_EQ(place(), std::nullopt);
  EXPECT_EQ(container->read(lastFixProvider)->fresh().has_value(), c.fixKept);
}

std::vector<ShareFailure> shareFailures() {
  return {
      {"services_off", LocationAccess::off, false, false,
       "Location Services are off. Turn them on in Settings.", false},
      {"denied", LocationAccess::denied, false, false,
       "Location is off for Brivo. Turn it on in Settings.", false},
      {"no_fix", LocationAccess::granted, true, false, "Could not get a fix on where you are.",
       false},
      {"report_failed", LocationAccess::granted, false, true,
       "Could not save your location. Try again.", true},
  };
}

INSTANTIATE_TEST_SUITE_P(Failures, LocationShareFailure, ::testing::ValuesIn(shareFailures()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocationSharingTest, AnUnnamedPlaceIsNoneButTheFixStays) {
  EXPECT_EQ(shareNow(), std::nullopt);
  ASSERT_TRUE(place());
  device->fix = GeoPoint{51.5, -0.12};
  EXPECT_EQ(shareNow(), std::nullopt);
  EXPECT_EQ(place(), std::nullopt);
  EXPECT_EQ(container->read(lastFixProvider)->fresh(), (GeoPoint{51.5, -0.12}));
}

TEST_F(LocationSharingTest, AFixIsFreshForThirtyMinutesAndAFutureStampToo) {
  using namespace std::chrono_literals;
  auto fixes = container->read(lastFixProvider);
  fixes->record({1, 2});
  clock->advance(30min);
  EXPECT_EQ(fixes->fresh(), (GeoPoint{1, 2}));
  clock->advance(1ms);
  EXPECT_EQ(fixes->fresh(), std::nullopt);
  // A clock set back since.
  fixes->record({3, 4});
  clock->setNow(clock->now().addSecs(-3600));
  EXPECT_EQ(fixes->fresh(), (GeoPoint{3, 4}));
}

TEST_F(LocationSharingTest, SignedOutNothingIsSharedButTheOpenTimeShareIsDone) {
  await(container->read(authServiceProvider)->signOut());
  ASSERT_TRUE(runUntil([&] { return !uid(); }));
  await(live()->refreshIfAllowed());
  shareOnOpen();
  EXPECT_EQ(device->fixes, 0);
  EXPECT_TRUE(openDone());
}

TEST_F(LocationSharingTest, UndecidedAccessAsksOnceUntilTheNextSignIn) {
  device->accessAnswer = LocationAccess::undecided;
  device->userAllows = false;
  shareOnOpen();
  EXPECT_EQ(device->prompts, 1);
  EXPECT_TRUE(openDone());
  // The next resume neither asks nor takes a fix; a quiet refresh never asks.
  shareOnOpen();
  await(live()->refreshIfAllowed());
  EXPECT_EQ(device->prompts, 1);
  EXPECT_EQ(device->fixes, 1);

  signInAgain();
  EXPECT_FALSE(openDone());
  EXPECT_FALSE(live()->asked());
  device->userAllows = true;
  shareOnOpen();
  EXPECT_EQ(device->prompts, 2);
  EXPECT_TRUE(place());
}

// The device over the system's source, whose agent remembers nothing the program can read: what
// a fix told of access is all the device knows, and it belongs to the user who was asked.
class LocationSharingOnTheDevice : public LocationSharingTest {
 protected:
  std::shared_ptr<PositionScript> script = std::make_shared<PositionScript>();
  std::shared_ptr<PlatformDeviceLocation> platform = std::make_shared<PlatformDeviceLocation>(
      scriptedSources(script), []() -> QCoro::Task<bool> { co_return true; }, clock);

  void SetUp() override { startSignedIn({bind(deviceLocationProvider, platform)}); }
};

TEST_F(LocationSharingOnTheDevice, ARefusalLastsUntilTheNextSignIn) {
  script->add(PositionScript::failing(QGeoPositionInfoSource::AccessError));
  script->add(PositionScript::at(FakePlaces::kHereLat, FakePlaces::kHereLng));
  shareOnOpen();
  EXPECT_EQ(script->requests().size(), 1u);
  // Refused: the next resume and a quiet refresh take no fix.
  shareOnOpen();
  await(live()->refreshIfAllowed());
  EXPECT_EQ(script->requests().size(), 1u);
  EXPECT_EQ(await(platform->access()), LocationAccess::denied);

  signInAgain();
  shareOnOpen();
  EXPECT_EQ(script->requests().size(), 2u);
  ASSERT_TRUE(place());
  EXPECT_EQ(place()->label, "Indiranagar");
  EXPECT_EQ(await(platform->access()), LocationAccess::granted);
}

TEST_F(LocationSharingTest, GrantedAccessSharesOnEveryOpenWithoutAsking) {
  shareOnOpen();
  shareOnOpen();
  await(live()->refreshIfAllowed());
  EXPECT_EQ(device->fixes, 3);
  EXPECT_EQ(device->prompts, 0);
  EXPECT_EQ(reports(), 3);
}

TEST_F(LocationSharingTest, ANewUserStartsWithoutTheLastFixOrThePlace) {
  EXPECT_EQ(shareNow(), std::nullopt);
  ASSERT_TRUE(lastFix());
  signInAgain();
  EXPECT_FALSE(lastFix());
  EXPECT_FALSE(place());
}

TEST_F(LocationSharingTest, TheShellWrapperSharesAfterItsFirstFrameAndOnAReturnFromOutOfSight) {
  auto* wrapper = show(new ShareLocationOnOpen(*container, new QWidget));
  ASSERT_TRUE(runUntil([&] { return reports() == 1 && !live()->sharing(); }));
  lifecycle->move(AppLifecycleState::paused);
  lifecycle->move(AppLifecycleState::resumed);
  ASSERT_TRUE(runUntil([&] { return reports() == 2 && !live()->sharing(); }));
  EXPECT_EQ(wrapper->sharesStarted(), 2);
  EXPECT_TRUE(openDone());
}

// What the application's lifecycle does after the open-time share, a step at a time: the state
// it moves to, after how long on the clock.
struct ReturnCase {
  const char* name;
  std::vector<std::pair<std::chrono::seconds, AppLifecycleState>> steps;
  int shares;  // after the open-time one
};

void PrintTo(const ReturnCase& c, std::ostream* os) { *os << c.name; }

std::vector<ReturnCase> returnCases() {
  using namespace std::chrono_literals;
  using S = AppLifecycleState;
  return {
      {"another window for a while", {{0s, S::inactive}, {90s, S::resumed}}, 0},
      {"another window for ten minutes", {{0s, S::inactive}, {600s, S::resumed}}, 1},
      {"just under ten minutes", {{0s, S::inactive}, {599s, S::resumed}}, 0},
      {"minimised for a moment", {{0s, S::inactive}, {0s, S::hidden}, {5s, S::resumed}}, 1},
      {"hidden and back through inactive",
       {{0s, S::hidden}, {5s, S::inactive}, {1s, S::resumed}},
       1},
      {"paused", {{0s, S::paused}, {1s, S::resumed}}, 1},
      {"back and forth, each time brief",
       {{0s, S::inactive}, {30s, S::resumed}, {30s, S::inactive}, {30s, S::resumed}},
       0},
      // The time away counts from leaving the front, whatever else is heard meanwhile.
      {"away ten minutes in two spells of news",
       {{0s, S::inactive}, {300s, S::inactive}, {300s, S::resumed}},
       1},
  };
}

class ReturnToTheFront : public LocationSharingTest,
                         public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(ReturnToTheFront, SharesOnlyAfterBeingOutOfSightOrAwayForMinutes) {
  auto* wrapper = show(new ShareLocationOnOpen(*container, new QWidget));
  ASSERT_TRUE(runUntil([&] { return wrapper->sharesStarted() == 1 && !live()->sharing(); }));
  for (const auto& [after, state] : GetParam().steps) {
    clock->advance(after);
    lifecycle->move(state);
  }
  EXPECT_EQ(wrapper->sharesStarted() - 1, GetParam().shares);
  runUntil([&] { return !live()->sharing(); });
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, ReturnToTheFront, ::testing::ValuesIn(returnCases()));

// An hour at the desk: every two minutes the user looks at another window for 20 s to 90 s and
// comes back; a twelve-minute meeting away from the desk; the window minimised once, for a
// minute. Counted as every activation, that hour shared the location at each return.
TEST_F(LocationSharingTest, AnHourOfOrdinaryWindowSwitchingSharesOnlyOnRealReturns) {
  using namespace std::chrono_literals;
  auto* wrapper = show(new ShareLocationOnOpen(*container, new QWidget));
  ASSERT_TRUE(runUntil([&] { return wrapper->sharesStarted() == 1 && !live()->sharing(); }));
  int activations = 0;
  const auto away = [&](AppLifecycleState state, std::chrono::seconds gone) {
    lifecycle->move(state);
    clock->advance(gone);
    lifecycle->move(AppLifecycleState::resumed);
    ++activations;
    runUntil([&] { return !live()->sharing(); });
  };
  const std::chrono::seconds glances[] = {20s, 45s, 90s};
  std::chrono::seconds elapsed{0};
  int turn = 0;
  bool met = false;
  bool minimised = false;
  while (elapsed < std::chrono::minutes(60)) {
    if (!met && elapsed >= std::chrono::minutes(20)) {
      met = true;
      away(AppLifecycleState::inactive, std::chrono::minutes(12));
      elapsed += std::chrono::minutes(12);
    } else if (!minimised && elapsed >= std::chrono::minutes(40)) {
      minimised = true;
      away(AppLifecycleState::hidden, std::chrono::minutes(1));
      elapsed += std::chrono::minutes(1);
    } else {
      const std::chrono::seconds gone = glances[turn++ % 3];
      away(AppLifecycleState::inactive, gone);
      elapsed += gone;
    }
    const std::chrono::seconds atWork = 120s;
    clock->advance(atWork);
    elapsed += atWork;
  }
  const int shares = wrapper->sharesStarted() - 1;
  RecordProperty("shares_an_hour_on_every_activation", activations);
  RecordProperty("shares_an_hour", shares);
  std::cout << "An hour of window switching: " << activations << " activations, " << shares
            << " shares\n";
  // The meeting and the minimised window; none of the glances.
  EXPECT_TRUE(met && minimised);
  EXPECT_EQ(shares, 2);
  // Shared at every activation, as before, the same hour took a fix and posted it this often.
  EXPECT_EQ(activations, 18);
}

class MessageLocationTest : public LocationSharingTest {
 protected:
  FakeEventFeed feed{service};
  FakeConversations conversations{feed};
  void SetUp() override {
    installConversationRoutes(service, conversations);
    conversations.addConversation({{"id", "c1"}, {"title", "Dinner"}});
    LocationSharingTest::SetUp();
  }
};

TEST_F(MessageLocationTest, ASendCarriesTheFreshFixAndWithoutOneStartsAQuietShare) {
  using namespace std::chrono_literals;
  auto thread = container->read(threadProvider(QStringLiteral("c1")));
  kept.push_back(container->keep(threadProvider(QStringLiteral("c1"))));
  await(thread->send("Without a fix"));
  // None to attach: the message goes without one, and a quiet share starts.
  const auto first = service.requestsTo("POST", "/v1/conversations/c1/messages");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_FALSE(Json::parse(first[0].body).contains("at"));
  ASSERT_TRUE(runUntil([&] { return reports() == 1 && lastFix(); }));

  await(thread->send("With a fix"));
  const auto second = service.requestsTo("POST", "/v1/conversations/c1/messages");
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(Json::parse(second[1].body)["at"].dump(),
            R"({"lat":12.9719,"lng":77.6412,"accuracyM":15.0})");
  EXPECT_EQ(device->fixes, 1);

  // Half an hour on, the fix is stale again.
  clock->advance(31min);
  EXPECT_EQ(container->read(messageLocationProvider)->freshFix(), std::nullopt);
}

}  // namespace
