// The world grid and a world area's page over the fake service: which areas open, which units
// open, and what a failed or slow load leaves on screen.
#include <QAbstractButton>
#include <QTest>

#include "../inputs/inputs_fixture.h"
#include "core/widgets/refresh_button.h"
#include "core/widgets/state_views.h"
#include "features/profile/presentation/screens/world_area_screen.h"
#include "features/profile/presentation/widgets/world_grid.h"

namespace {

// Opens pages over the fake service as a signed-in user. Taps go through real mouse events, and
// animations move only when a test advances the fake clock.
class WorldScreens : public InputsFixture {
 protected:
  void SetUp() override { startSignedIn(); }

  // Waits until the page has left "loading", whatever state follows, so callers must check
  // shownState themselves. The wait uses EXPECT because the ASSERT macros cannot return from a
  // function with a result; a page stuck in loading is still returned.
  WorldAreaScreen* openArea(const QString& key) {
    auto* screen = open<WorldAreaScreen>(key);
    EXPECT_TRUE(runUntil([&] { return screen->shownState() != QLatin1String("loading"); }));
    settle();
    return screen;
  }
  // The ASSERT leaves only this helper: a missing widget is recorded as a failure, but the calling
  // test runs on.
  static void tap(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  }
  // A unit card opens on a tap of its block.
  static void tapUnit(UnitCard* card) {
    ASSERT_NE(card, nullptr);
    tap(card->findChild<QAbstractButton*>());
  }
  // Moves the fake clock over the whole toggle, so openness can be read at its end value of 0 or 1
  // rather than somewhere between.
  void finishToggle() {
    clock->advance(UnitCard::kToggle);
    settle();
  }
};

TEST_F(WorldScreens, AnAreaWithoutUnitsIsDimmedAndOpensNothing) {
  const World world = World::fromJson(knowYou->world());
  QStringList opened;
  // The callback stands in for navigation: it records the key of an opened area, so a tap that
  // opens nothing leaves the list empty.
  auto* grid =
      show(new WorldGrid(world.ordered(), [&](const WorldArea& area) { opened << area.key; }));
  settle();
  ASSERT_EQ(grid->cards().size(), 5);
  WorldAreaCard* health = grid->findChild<WorldAreaCard*>(WorldAreaCard::keyFor("health"));
  WorldAreaCard* food = grid->findChild<WorldAreaCard*>(WorldAreaCard::keyFor("food"));
  ASSERT_TRUE(health && food);
  // The area without units comes last, dimmed.
  EXPECT_EQ(grid->cards().last(), health);
  EXPECT_DOUBLE_EQ(health->shownOpacity(), WorldAreaCard::kDimmed);
  EXPECT_DOUBLE_EQ(food->shownOpacity(), 1.0);
  tap(health);
  EXPECT_TRUE(opened.isEmpty());
  tap(food);
  EXPECT_EQ(opened, QStringList{"food"});
}

TEST_F(WorldScreens, OnlyAUnitWithMemoriesOpensAndClosesOnTap) {
  auto* screen = openArea("food");
  ASSERT_EQ(screen->shownState(), "area");
  const QList<UnitCard*> units = screen->unitCards();
  ASSERT_EQ(units.size(), 3);
  // Highest confidence first: "Diet", "Dining out", then "Coffee", which has no memories.
  UnitCard* dining = window->findChild<UnitCard*>("world-unit-1");
  UnitCard* coffee = window->findChild<UnitCard*>("world-unit-2");
  ASSERT_TRUE(dining && coffee);
  EXPECT_EQ(coffee->evidence(), nullptr);
  tapUnit(coffee);
  finishToggle();
  // The toggle's full time has passed by now, so an opening wrongly started by the tap would show
  // here.
  EXPECT_FALSE(coffee->expanded());
  EXPECT_DOUBLE_EQ(coffee->openness(), 0.0);

  ASSERT_NE(dining->evidence(), nullptr);
  EXPECT_FALSE(dining->evidence()->isVisible());
  tapUnit(dining);
  finishToggle();
  EXPECT_TRUE(dining->expanded());
  EXPECT_DOUBLE_EQ(dining->openness(), 1.0);
  EXPECT_TRUE(dining->evidence()->isVisible());
  tapUnit(dining);
  finishToggle();
  EXPECT_FALSE(dining->expanded());
  EXPECT_FALSE(dining->evidence()->isVisible());
}

TEST_F(WorldScreens, AFailedRefreshKeepsTheAreaAndWhatTheUserOpened) {
  auto* screen = openArea("food");
  ASSERT_EQ(screen->shownState(), "area");
  UnitCard* diet = window->findChild<UnitCard*>("world-unit-0");
  tapUnit(diet);
  finishToggle();
  // Counted before the refresh, so the wait below looks for exactly one more request, however many
  // loads opening the page took.
  const int loads = service.count("GET", "/v1/me/world");
  service.enqueue("GET", "/v1/me/world", failure(500, "The world is down."));
  tap(window->findChild<RefreshButton*>("world-refresh"));
  ASSERT_TRUE(runUntil([&] { return service.count("GET", "/v1/me/world") == loads + 1; }));
  drainRequests();
  settle();
  EXPECT_EQ(screen->shownState(), "area");
  EXPECT_EQ(window->findChild<ErrorView*>(), nullptr);
  // Compares pointers: the card must be the same widget, not a rebuilt one with the same name.
  ASSERT_EQ(window->findChild<UnitCard*>("world-unit-0"), diet);
  EXPECT_TRUE(diet->expanded());
}

TEST_F(WorldScreens, AnAreaOpenedWhileTheWorldLoadsShowsLoadingThenTheArea) {
  // Scripted before the page opens, so that its first load meets the held reply. The page is
  // opened directly because openArea would wait for loading to end, which cannot happen until
  // releaseHeld.
  service.enqueue("GET", "/v1/me/world",
                  held(FakeService::Response::json(200, knowYou->world().dump())));
  auto* screen = open<WorldAreaScreen>(QStringLiteral("travel"));
  EXPECT_EQ(screen->shownState(), "loading");
  EXPECT_NE(window->findChild<LoadingView*>(), nullptr);
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return screen->shownState() == QLatin1String("area"); }));
  EXPECT_EQ(screen->unitCards().size(), 1);
}

// "health" is in the world but has no units, whereas "garden" is no key of it at all. Both must
// end in the same empty view, with a title and no message.
TEST_F(WorldScreens, AnAreaWithoutUnitsAndAKeyTheWorldLacksBothSayNothingIsKnown) {
  for (const QString& key : {QStringLiteral("health"), QStringLiteral("garden")}) {
    auto* screen = openArea(key);
    EXPECT_EQ(screen->shownState(), "empty") << key.toStdString();
    auto* empty = window->findChild<EmptyView*>("world-empty");
    ASSERT_NE(empty, nullptr) << key.toStdString();
    EXPECT_EQ(empty->titleText()->text(), WorldAreaScreen::kUnknownArea) << key.toStdString();
    EXPECT_EQ(empty->messageText(), nullptr);
    // Removes the first page before the next round, so the search for "world-empty" cannot find
    // the earlier view.
    delete screen;
    settle();
  }
}

}  // namespace
