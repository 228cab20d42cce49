// When the client takes a fix and tells the service, and what it keeps: the last fix, the named
// place, the one share at a time, the open-time share's single question per user.
#include "core/errors/detach.h"
#include "fake_conversation_routes.h"
#include "fake_device_location.h"
#include "features/conversations/presentation/providers/thread_provider.h"
#include "features/location/presentation/message_location.h"
#include "features/location/presentation/providers/live_location_provider.h"
#include "features/location/presentation/share_location_on_open.h"
#include "places_fixture.h"

using namespace std::chrono_literals;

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

TEST_F(LocationSharingTest, TheShellWrapperSharesAfterItsFirstFrameAndOnEveryResume) {
  auto* wrapper = show(new ShareLocationOnOpen(*container, new QWidget));
  ASSERT_TRUE(runUntil([&] { return reports() == 1 && !live()->sharing(); }));
  lifecycle->move(AppLifecycleState::paused);
  lifecycle->move(AppLifecycleState::resumed);
  ASSERT_TRUE(runUntil([&] { return reports() == 2; }));
  EXPECT_EQ(wrapper->sharesStarted(), 2);
  EXPECT_TRUE(openDone());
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
