/*
 * Drives the onboarding screen through its widgets and router, then checks what it leaves behind:
 * the location, the stored flag and the memory requests. Tests about navigation open the screen
 * through the router, while those about the screen's own state show it alone. A user has to be
 * signed in before the screen opens, because the flag belongs to that user. A second fixture puts
 * flags in the store before sign-in and checks how they are read for that user.
 */
#include "core/design/pills.h"
#include "core/utils/log.h"
#include "core/widgets/text_action.h"
#include "onboarding_fixture.h"

namespace {

class OnboardingScreenTest : public OnboardingFixture {
 protected:
  // The object name holds the area's own text, so a test must spell an area exactly as the screen
  // does, as in "Food & groceries".
  ChipPill* chip(const QString& area) { return find<ChipPill>("onboarding-area-" + area); }
  // Clicks in the given order without dropping repeats, so naming an area twice selects it and
  // then clears it.
  void tapAreas(const QStringList& areas) {
    for (const QString& area : areas) click(chip(area));
  }
  // Expects the greeting to be showing. The motion is finished here so that the chips are clicked
  // after the cross-fade, not during it.
  void toHelpAreas() {
    click(find("onboarding-get-started"));
    finishMotion();
  }
};

}  // namespace

TEST_F(OnboardingScreenTest, TheGuardSendsANewUserHereAndSkipOnTheGreetingGoesHomeSilently) {
  startSignedIn();
  EXPECT_FALSE(onboarded());
  auto* screen = openThroughRouter();
  ASSERT_TRUE(screen);
  EXPECT_EQ(router->location(), "/onboarding");
  EXPECT_EQ(screen->step(), 0);

  click(find("onboarding-skip"));
  ASSERT_TRUE(runUntil([&] { return router->location() == "/"; }));
  EXPECT_TRUE(onboarded());
  EXPECT_EQ(stored(), true);
  // Without this, a count of zero could also mean that a request had not reached the service yet.
  drainRequests();
  EXPECT_EQ(service.count("POST", kMemories), 0);
  // Home stays home: the guard no longer sends this user back.
  router->go("/onboarding");
  EXPECT_EQ(router->location(), "/");
}

TEST_F(OnboardingScreenTest, GetStartedCrossFadesToTheHelpAreasAndMovesTheDots) {
  using namespace std::chrono_literals;
  startSignedIn();
  auto* screen = showAlone();
  EXPECT_EQ(screen->stepOpacity(0), 1);
  EXPECT_EQ(screen->stepOpacity(1), 0);
  EXPECT_EQ(screen->dots()->dotWidth(0), OnboardingStepDots::kCurrentWidth);
  EXPECT_EQ(screen->dots()->dotWidth(1), OnboardingStepDots::kDot);

  click(find("onboarding-get-started"));
  EXPECT_EQ(screen->step(), 1);
  // This stops partway through the cross-fade, so both steps must be partly visible and the second
  // dot must be between its two widths. The wide bounds leave the exact curve open.
  clock->advance(125ms);
  settle();
  EXPECT_GT(screen->stepOpacity(0), 0.2);
  EXPECT_LT(screen->stepOpacity(0), 0.8);
  EXPECT_GT(screen->stepOpacity(1), 0.2);
  EXPECT_LT(screen->stepOpacity(1), 0.8);
  EXPECT_GT(screen->dots()->dotWidth(1), OnboardingStepDots::kDot);
  EXPECT_LT(screen->dots()->dotWidth(1), OnboardingStepDots::kCurrentWidth);

  // Together with the first 125 ms this makes 275 ms, by which time the fade must be over and the
  // values exact.
  clock->advance(150ms);
  settle();
  EXPECT_EQ(screen->stepOpacity(0), 0);
  EXPECT_EQ(screen->stepOpacity(1), 1);
  // Zero opacity is not enough: the old step must also be hidden, as a transparent widget would
  // still take clicks.
  EXPECT_FALSE(screen->stepBody(0)->isVisible());
  EXPECT_EQ(screen->dots()->dotWidth(0), OnboardingStepDots::kDot);
  EXPECT_EQ(screen->dots()->dotWidth(1), OnboardingStepDots::kCurrentWidth);
  const AppPalette palette = AppPalette::of(screen);
  EXPECT_EQ(screen->dots()->dotColor(1), palette.primary);
  EXPECT_EQ(screen->dots()->dotColor(0), palette.secondary);
  // Skip stays on the second step, and every area is offered in its order.
  EXPECT_TRUE(find("onboarding-skip")->isVisible());
  for (const QString& area : kHelpAreas) {
    ASSERT_TRUE(chip(area)) << area.toStdString();
    EXPECT_TRUE(chip(area)->isVisible()) << area.toStdString();
  }
}

TEST_F(OnboardingScreenTest, TappingAnAreaTogglesIt) {
  startSignedIn();
  auto* screen = showAlone();
  toHelpAreas();
  tapAreas({"Work", "Health"});
  EXPECT_TRUE(chip("Work")->isSelected());
  EXPECT_EQ(screen->chosen(), QStringList({"Work", "Health"}));
  tapAreas({"Work"});
  EXPECT_FALSE(chip("Work")->isSelected());
  EXPECT_EQ(screen->chosen(), QStringList({"Health"}));
}

struct ChoiceCase {
  const char* name;
  QStringList taps;
  std::optional<QString> memory;  // none: nothing is sent
};

// The fixture is already a googletest Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second Test base.
class OnboardingChoice : public OnboardingScreenTest,
                         public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(OnboardingChoice, ContinueSendsTheChoiceAsOneMemoryAndGoesHome) {
  startSignedIn();
  openThroughRouter();
  toHelpAreas();
  tapAreas(GetParam().taps);
  click(find("onboarding-continue"));
  // Reaching home does not show that the memory has arrived, so the requests are drained before
  // they are compared.
  ASSERT_TRUE(runUntil([&] { return router->location() == "/"; }));
  EXPECT_EQ(stored(), true);
  drainRequests();
  if (GetParam().memory)
    EXPECT_EQ(sentMemories(), QStringList{*GetParam().memory});
  else
    EXPECT_TRUE(sentMemories().isEmpty());
}

// The memory lists the areas left selected at the end, not the taps. Health, Travel, Health leaves
// only Travel, while Health tapped twice leaves nothing and so sends nothing.
INSTANTIATE_TEST_SUITE_P(
    Areas, OnboardingChoice,
    ::testing::Values(
        ChoiceCase{"nothing", {}, std::nullopt},
        // The fixed order, whatever the order of tapping.
        ChoiceCase{
            "travelThenFamily", {"Travel", "Family"}, "Wants help most with: Family, Travel."},
        ChoiceCase{"three",
                   {"Errands", "Food & groceries", "Work"},
                   "Wants help most with: Food & groceries, Work, Errands."},
        ChoiceCase{"tappedTwice", {"Health", "Health"}, std::nullopt},
        ChoiceCase{"oneLeft", {"Health", "Travel", "Health"}, "Wants help most with: Travel."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnboardingScreenTest, AFailedSendIsLoggedOnlyAndOnboardingStillCompletes) {
  startSignedIn();
  service.enqueue(
      "POST", kMemories,
      FakeService::Response::json(
          500, R"({"error":{"code":"internal","message":"The memory store is down."}})"));
  // Must exist before the send starts, or the logged failure could be missed.
  LogCapture log;
  openThroughRouter();
  toHelpAreas();
  tapAreas({"Family"});
  click(find("onboarding-continue"));
  ASSERT_TRUE(runUntil([&] { return router->location() == "/"; }));
  // Going home and logging the failure are waited for separately, since the failed reply may be
  // handled after the navigation.
  ASSERT_TRUE(runUntil([&] {
    return log.contains("[onboarding] memory not saved: ApiException: The memory store is down.");
  }));
  EXPECT_TRUE(onboarded());
  EXPECT_EQ(toastText(), "");
  EXPECT_EQ(service.count("POST", kMemories), 1);  // a POST is never retried
}

TEST_F(OnboardingScreenTest, RepeatedPressesFinishOnceAndNavigateOnce) {
  startSignedIn();
  auto* screen = openThroughRouter();
  ASSERT_TRUE(screen);
  // Drops the locations recorded while opening, so that the list compared below holds only what
  // finishing adds.
  locations.clear();
  // The second call starts before the first has been waited for, and both results stay alive to
  // the end of the test.
  auto first = screen->finish();
  auto second = screen->finish();
  ASSERT_TRUE(runUntil([&] { return router->location() == "/"; }));
  // Gives a second navigation the chance to show up before the list is compared.
  settle();
  EXPECT_EQ(locations, QStringList{"/"});
}

TEST_F(OnboardingScreenTest, WhileFinishingSkipAndContinueAreOff) {
  startSignedIn();
  auto* screen = showAlone();
  toHelpAreas();
  tapAreas({"Work"});
  auto* skip = find<TextAction>("onboarding-skip");
  auto* next = find<PillButton>("onboarding-continue");
  EXPECT_TRUE(skip->isEnabled());
  click(next);
  // This press and the one on skip come after finishing has begun. They must add nothing, which
  // the single memory at the end confirms.
  click(next);
  click(skip);
  EXPECT_TRUE(screen->finishing());
  EXPECT_FALSE(skip->isEnabled());
  EXPECT_FALSE(next->isEnabled());
  drainRequests();
  EXPECT_EQ(sentMemories(), QStringList{"Wants help most with: Work."});
}

struct FlagCase {
  const char* name;
  QMap<QString, QVariant> stored;
  bool onboarded;
};

class OnboardedFlag : public OnboardingFixture, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(OnboardedFlag, IsReadForTheSignedInUser) {
  // The flags are stored before sign-in, so they are already there when the user's state is first
  // read.
  for (auto it = GetParam().stored.begin(); it != GetParam().stored.end(); ++it)
    prefs->setValue(it.key(), it.value());
  startSignedIn();
  EXPECT_EQ(onboarded(), GetParam().onboarded);
}

// The signed-in user is uid-ada, so a true flag under uid-bob changes nothing. A missing flag and
// a stored false both read as not onboarded.
INSTANTIATE_TEST_SUITE_P(
    Users, OnboardedFlag,
    ::testing::Values(FlagCase{"nothingStored", {}, false},
                      FlagCase{"doneHere", {{"brivo.onboarded.uid-ada", true}}, true},
                      FlagCase{"storedFalse", {{"brivo.onboarded.uid-ada", false}}, false},
                      FlagCase{"anotherUserDone", {{"brivo.onboarded.uid-bob", true}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a user the answer is true, the opposite of a signed-in user with nothing stored.
TEST_F(OnboardingScreenTest, NobodySignedInCountsAsOnboarded) {
  startScreens();
  EXPECT_TRUE(onboarded());
}

TEST_F(OnboardingScreenTest, CompletionIsKeptUnderTheUsersOwnKeyAndReadBackAfterARebuild) {
  startSignedIn();
  // Completion is awaited, so the store can be checked straight after it.
  await(container->read(onboardedProvider)->complete());
  EXPECT_EQ(stored("uid-ada"), true);
  EXPECT_EQ(stored("uid-bob"), std::nullopt);
  // As after a restart: the flag is read back from the store, not only held in memory.
  container->invalidate(onboardedProvider);
  EXPECT_TRUE(onboarded());
  // Account deletion removes exactly this key.
  prefs->remove(OnboardedNotifier::keyFor("uid-ada"));
  container->invalidate(onboardedProvider);
  EXPECT_FALSE(onboarded());
}
