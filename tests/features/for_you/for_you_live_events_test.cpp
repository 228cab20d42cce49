// The deck's live events over the fake service: "foryou.updated" and a resync fetch the deck
// while it exists; "foryou.invites" counts the meeting invites again and fetches the deck only
// when it shows pills.
#include "features/for_you/presentation/providers/for_you_live_events.h"

#include "core/di/work_pool.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/events/live_event_feed.h"
#include "features/for_you/data/for_you_cache.h"
#include "features/for_you/presentation/providers/for_you_providers.h"
#include "for_you_fixture.h"
#include "held_pool.h"

namespace {

using Json = nlohmann::ordered_json;

Json deckOf(std::initializer_list<std::string> ids, std::optional<Json> pills = std::nullopt) {
  Json cards = Json::array();
  for (const std::string& id : ids) cards.push_back({{"id", id}, {"title", "Card " + id}});
  Json deck{{"cards", cards}};
  if (pills) deck["pills"] = *pills;
  return deck;
}

class ForYouLiveEventsTest : public ForYouServiceFixture {
 protected:
  void SetUp() override {
    home.setDeck(deckOf({"a"}));
    start();
    feed = std::make_unique<LiveEventFeed>(*container, &registerForYouEvents);
  }
  void TearDown() override {
    feed.reset();
    ForYouServiceFixture::TearDown();
  }

  void loadDeck() {
    kept.push_back(container->keep(forYouProvider));
    ASSERT_TRUE(runUntil([&] { return container->readState(forYouProvider).hasValue(); }));
  }
  QStringList ids() {
    QStringList out;
    const AsyncValue<ForYouDeck> deck = container->readState(forYouProvider);
    if (const ForYouDeck* shown = deck.valueOrNull())
      for (const ForYouCard& card : shown->cards) out << card.id;
    return out;
  }
  int deckFetches() const { return service.count("GET", "/v1/foryou"); }
  int inviteFetches() const { return service.count("GET", "/v1/foryou/invites"); }

  std::unique_ptr<LiveEventFeed> feed;
};

TEST_F(ForYouLiveEventsTest, AnUpdateFetchesTheDeckOnlyWhileItExists) {
  feed->deliver("foryou.updated", Json::object(), std::nullopt);
  drain();
  EXPECT_FALSE(container->exists(forYouProvider));
  EXPECT_EQ(deckFetches(), 0);

  loadDeck();
  home.setDeck(deckOf({"b", "c"}));
  feed->deliver("foryou.updated", Json::object(), std::nullopt);
  ASSERT_TRUE(runUntil([&] { return ids() == QStringList{"b", "c"}; }));
  EXPECT_EQ(deckFetches(), 2);
}

TEST_F(ForYouLiveEventsTest, ABurstOfUpdatesMakesOneFetchMoreThanTheOneOnItsWay) {
  loadDeck();
  FakeService::Response slow = FakeService::Response::json(200, deckOf({"stale"}).dump());
  slow.hold = true;
  service.enqueue("GET", "/v1/foryou", slow);
  home.setDeck(deckOf({"b", "c"}));
  for (int i = 0; i < 20; ++i) feed->deliver("foryou.updated", Json::object(), std::nullopt);
  ASSERT_TRUE(runUntil([&] { return deckFetches() == 2; }));
  drain();
  service.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return ids() == QStringList{"b", "c"}; }));
  drain();
  // The first load, the fetch the burst found on its way, and one after it for the rest.
  EXPECT_EQ(deckFetches(), 3);
}

TEST_F(ForYouLiveEventsTest, OfADeckOfTenThousandCardsTheFirstFiftyAreKeptForTheNextStart) {
  loadDeck();
  Json cards = Json::array();
  for (int i = 0; i < 10000; ++i)
    cards.push_back({{"id", "c" + std::to_string(i)}, {"title", "Card " + std::to_string(i)}});
  home.setDeck(Json{{"cards", cards}});
  feed->deliver("foryou.updated", Json::object(), std::nullopt);
  ASSERT_TRUE(runUntil([&] { return ids().size() == 10000; }, 60'000));
  // The whole deck was written to the preferences at each fetch, on the window's thread.
  const auto stored = [&] {
    return prefs->getString(ForYouCache::deckKey("u1")).value_or(QString());
  };
  ASSERT_TRUE(runUntil([&] { return stored().contains("\"c0\""); }));
  EXPECT_TRUE(stored().contains("\"c49\""));
  EXPECT_FALSE(stored().contains("\"c50\""));
}

// The deck kept without the pool, so that only its reading waits while the pool is held.
class ForYouDeckReadingTest : public ForYouLiveEventsTest {
 protected:
  HeldPool held;
  void SetUp() override {
    home.setDeck(deckOf({"a"}));
    start({bind(workPoolProvider, held.pool),
           bind(forYouCacheProvider, std::make_shared<ForYouCache>(prefs, clock))});
    feed = std::make_unique<LiveEventFeed>(*container, &registerForYouEvents);
  }
};

TEST_F(ForYouDeckReadingTest, AGreatDeckIsReadOffTheWindowsThreadAndTheSameOneAgainChangesNothing) {
  loadDeck();
  int changes = 0;
  const Subscription counting =
      container->listen(forYouProvider, [&](const AsyncValue<ForYouDeck>&) { ++changes; });
  Json cards = Json::array();
  for (int i = 0; i < 10000; ++i)
    cards.push_back({{"id", "c" + std::to_string(i)}, {"title", "Card " + std::to_string(i)}});
  home.setDeck(Json{{"cards", cards}});

  held.hold();
  feed->deliver("foryou.updated", Json::object(), std::nullopt);
  // Kept for the next start, its reading handed to the pool in the same turn.
  ASSERT_TRUE(runUntil([&] {
    return prefs->getString(ForYouCache::deckKey("u1")).value_or(QString()).contains("\"c49\"");
  }));
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  // Reading ten thousand cards on the window's thread held it for over half a second.
  EXPECT_EQ(ids(), QStringList{"a"});
  EXPECT_EQ(changes, 0);
  held.letGo();
  ASSERT_TRUE(runUntil([&] { return ids().size() == 10000; }, 60'000));
  EXPECT_EQ(changes, 1);

  // The same deck again: nothing for the views to draw anew.
  await(
      container->read(forYouProvider)->refresh(), [&] { held.finish(); }, 60'000);
  EXPECT_EQ(deckFetches(), 3);
  EXPECT_EQ(changes, 1);
  // One card fewer is a change.
  cards.erase(cards.begin());
  home.setDeck(Json{{"cards", cards}});
  await(
      container->read(forYouProvider)->refresh(), [&] { held.finish(); }, 60'000);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(ids().front(), "c1");
}

// "foryou.invites" with Google Calendar connected and the invites counted on screen.
struct InvitesCase {
  const char* name;
  std::optional<Json> pills;  // of the deck shown
  bool deckFetched;
};

class InvitesEventTest : public ForYouLiveEventsTest,
                         public ::testing::WithParamInterface<InvitesCase> {};

TEST_P(InvitesEventTest, CountsTheInvitesAgainAndFetchesOnlyADeckWithPills) {
  apps.setApps(Json::array({{{"slug", "googlecalendar"}, {"connected", true}}}));
  home.setDeck(deckOf({"a"}, GetParam().pills));
  home.setMeetingInvites(1);
  loadDeck();
  kept.push_back(container->keep(meetingInvitesProvider));
  ASSERT_TRUE(runUntil([&] {
    const AsyncValue<int> count = container->readState(meetingInvitesProvider);
    return count.hasValue() && count.value() == 1;
  }));
  drain();
  const int decks = deckFetches();
  const int invites = inviteFetches();

  home.setMeetingInvites(3);
  feed->deliver("foryou.invites", Json::object(), std::nullopt);
  ASSERT_TRUE(runUntil([&] {
    const AsyncValue<int> count = container->readState(meetingInvitesProvider);
    return count.hasValue() && count.value() == 3;
  }));
  drain();
  EXPECT_GT(inviteFetches(), invites);
  EXPECT_EQ(deckFetches(), decks + (GetParam().deckFetched ? 1 : 0));
}

std::vector<InvitesCase> invitesCases() {
  return {
      {"WithPills", Json::array(), true},
      {"WithoutAPillsList", std::nullopt, false},
  };
}

INSTANTIATE_TEST_SUITE_P(ForYou, InvitesEventTest, ::testing::ValuesIn(invitesCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ForYouLiveEventsTest, InvitesNobodyCountsFetchNothing) {
  feed->deliver("foryou.invites", Json::object(), std::nullopt);
  drain();
  EXPECT_FALSE(container->exists(meetingInvitesProvider));
  EXPECT_FALSE(container->exists(forYouProvider));
  EXPECT_EQ(inviteFetches() + deckFetches(), 0);
}

TEST_F(ForYouLiveEventsTest, EveryResyncFetchesTheDeckItShows) {
  feed->dispatcher().resync(true, true);
  drain();
  EXPECT_EQ(deckFetches(), 0);
  loadDeck();
  home.setDeck(deckOf({"while-away"}));
  feed->dispatcher().resync(false, false);  // the stream's first connection: nothing missed
  drain();
  EXPECT_EQ(ids(), QStringList{"a"});
  feed->dispatcher().resync(true, false);
  ASSERT_TRUE(runUntil([&] { return ids() == QStringList{"while-away"}; }));
  home.setDeck(deckOf({"after-a-gap"}));
  feed->dispatcher().resync(false, true);
  ASSERT_TRUE(runUntil([&] { return ids() == QStringList{"after-a-gap"}; }));
}

}  // namespace
