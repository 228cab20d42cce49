// The Discover feed's reading and the rules over it: tabs, search, saved, the pick, the
// connectors still to set up and the shared text.
#include "features/discover/domain/discover_feed.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "cpu_time.h"
#include "features/apps/domain/connected_apps.h"

namespace {

using Json = nlohmann::ordered_json;

Json idea(const char* id, const char* category = "Work", Json extra = Json::object()) {
  Json json{{"id", id}, {"headline", std::string("H ") + id}, {"category", category}};
  json.update(extra);
  return json;
}

QStringList idsOf(const QList<DiscoverIdea>& ideas) {
  QStringList ids;
  for (const DiscoverIdea& idea : ideas) ids << idea.id;
  return ids;
}

TEST(DiscoverFeedReading, MalformedPartsDropOutAndTheRestStays) {
  const DiscoverFeed feed = DiscoverFeed::fromJson(
      Json{{"categories", {"Work", 7}},
           {"ideas",
            {idea("a"), 42, Json{{"id", ""}}, Json{{"headline", "no id"}}, Json{{"id", 17}},
             Json{{"id", " "}},
             idea("b", "Money",
                  {{"executions", {"routine", "ONCE", "teleport", "once", "routine"}},
                   {"connectors", nullptr}})}},
           {"picked", nullptr},
           {"trending", "not a list"}});
  EXPECT_EQ(feed.categories, (QStringList{"Work", "7"}));
  // A numeric id keeps its text form, one blank is an id; empty and missing ids go.
  EXPECT_EQ(idsOf(feed.ideas), (QStringList{"a", "17", " ", "b"}));
  const DiscoverIdea& b = feed.ideas.last();
  EXPECT_EQ(b.executions,
            (QList<DiscoverExecution>{DiscoverExecution::routine, DiscoverExecution::once,
                                      DiscoverExecution::routine}));
  EXPECT_TRUE(b.connectors.isEmpty());
  EXPECT_FALSE(feed.picked);
  EXPECT_TRUE(feed.trending.isEmpty());
  EXPECT_TRUE(feed.saved.isEmpty());

  const DiscoverFeed noIdeas = DiscoverFeed::fromJson(Json{{"ideas", "x"}, {"categories", {"A"}}});
  EXPECT_TRUE(noIdeas.ideas.isEmpty());
  EXPECT_EQ(discoverTabs(noIdeas), (QStringList{"For You", "Trending", "A"}));
}

class DiscoverRules : public ::testing::Test {
 protected:
  DiscoverFeed feed = DiscoverFeed::fromJson(
      Json{{"categories", {"Work", "Money", "Trending"}},
           {"ideas",
            {idea("w1", "Work", {{"description", "Tidy the INBOX"}}),
             idea("m1", "Money", {{"keywords", {"saving", "budget"}}}),
             idea("t1", "Travel", {{"example", "money for the trip"}, {"instruction", "money"}}),
             idea("w2", "Work")}},
           {"picked", "w1"},
           {"trending", {"t1", "gone", "w1"}},
           {"saved", {"gone", "m1"}}});
};

TEST_F(DiscoverRules, TabsListTheFixedOnesFirstAndAFixedNameWinsOverACategory) {
  EXPECT_EQ(discoverTabs(feed), (QStringList{"For You", "Trending", "Work", "Money", "Trending"}));
  EXPECT_EQ(idsOf(ideasOnTab(feed, "For You")), (QStringList{"w1", "m1", "t1", "w2"}));
  EXPECT_EQ(idsOf(ideasOnTab(feed, "Trending")), (QStringList{"t1", "w1"}));
  EXPECT_EQ(idsOf(ideasOnTab(feed, "Work")), (QStringList{"w1", "w2"}));
  EXPECT_TRUE(ideasOnTab(feed, "work").isEmpty());
  // Saved ids without an idea are skipped but still listed.
  EXPECT_EQ(idsOf(savedIdeas(feed)), (QStringList{"m1"}));
  EXPECT_EQ(feed.saved.size(), 2);
}

TEST_F(DiscoverRules, SearchFindsAnyWordInAnyCaseButNotInExamplesOrInstructions) {
  struct Case {
    QString query;
    QStringList found;
  };
  const Case cases[] = {
      {"  Money \t  TRAVEL  ", {"m1", "t1"}},  // either word, by category
      {"inbox", {"w1"}},                       // in the description, whatever its case
      {"budget", {"m1"}},                      // a keyword
      {"trip", {}},                            // only in the example
      {" \u00A0 \n", {}},                      // blanks only
      {"work w", {"w1", "w2"}},                // each idea once, though both words match
  };
  for (const Case& c : cases)
    EXPECT_EQ(idsOf(searchIdeas(feed, c.query)), c.found) << c.query.toStdString();
}

TEST_F(DiscoverRules, OnlyTheFirstCardOfForYouCarriesThePickAndOnlyWhenItIsThePickedIdea) {
  EXPECT_TRUE(isPickedForYou(feed, "For You", 0));
  EXPECT_FALSE(isPickedForYou(feed, "For You", 1));
  EXPECT_FALSE(isPickedForYou(feed, "Work", 0));
  DiscoverFeed second = feed;
  second.picked = "m1";
  EXPECT_FALSE(isPickedForYou(second, "For You", 0));
  EXPECT_FALSE(isPickedForYou(second, "For You", 1));
}

TEST_F(DiscoverRules, SavingMovesToTheFrontAndUnsavingRemovesEveryCopy) {
  DiscoverFeed twice = feed;
  twice.saved = {"m1", "w1", "m1"};
  EXPECT_EQ(twice.withSaved("w1", true).saved, (QStringList{"w1", "m1", "m1"}));
  EXPECT_EQ(twice.withSaved("m1", false).saved, (QStringList{"w1"}));
  EXPECT_EQ(twice.withSaved("t1", true).ideas, feed.ideas);
}

TEST_F(DiscoverRules, CardsCarryWhetherEachIdeaIsSavedAndPicked) {
  const auto summary = [](const QList<DiscoverCard>& cards) {
    QStringList out;
    for (const DiscoverCard& card : cards)
      out << card.idea.id + (card.saved ? "+saved" : "") + (card.picked ? "+picked" : "");
    return out;
  };
  EXPECT_EQ(summary(discoverCards(feed, "For You", false, "")),
            (QStringList{"w1+picked", "m1+saved", "t1", "w2"}));
  EXPECT_EQ(summary(discoverCards(feed, "Trending", false, "")), (QStringList{"t1", "w1"}));
  EXPECT_EQ(summary(discoverCards(feed, "For You", true, "")), (QStringList{"m1+saved"}));
  // A search looks over every idea, whatever the view, and marks no pick.
  EXPECT_EQ(summary(discoverCards(feed, "For You", true, "work")), (QStringList{"w1", "w2"}));
}

// A feed of tens of thousands of ideas with as many saved and trending ids: each id was looked
// up by a scan of the ideas, and each card's saved mark by a scan of the saved ids, which held
// the window for over twenty seconds.
TEST(DiscoverLargeFeed, SavedAndTrendingViewsCostTimeInProportionToTheFeed) {
  constexpr int kIdeas = 50'000;
  DiscoverFeed feed;
  for (int i = 0; i < kIdeas; ++i)
    feed.ideas << DiscoverIdea{.id = "i" + QString::number(i), .category = "Work"};
  for (int i = 0; i < 2 * kIdeas; ++i) {
    const QString id = (i % 2 ? "gone" : "i") + QString::number(kIdeas - 1 - i / 2);
    feed.saved << id;
    feed.trending << id;
  }
  QList<DiscoverCard> saved;
  QList<DiscoverCard> trending;
  QList<DiscoverCard> all;
  const auto took = cpuTimeOf([&] {
    saved = discoverCards(feed, "For You", true, "");
    trending = discoverCards(feed, "Trending", false, "");
    all = discoverCards(feed, "For You", false, "");
  });
  // Three lists of fifty thousand cards take a few tenths of a second; the scans took tens of
  // seconds.
  EXPECT_LT(took, inThisBuild(std::chrono::seconds(3)))
      << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  ASSERT_EQ(saved.size(), kIdeas);
  EXPECT_EQ(saved.first().idea.id, "i49999");
  EXPECT_TRUE(saved.last().saved);
  ASSERT_EQ(trending.size(), kIdeas);
  EXPECT_EQ(trending.last().idea.id, "i0");
  ASSERT_EQ(all.size(), kIdeas);
  EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](const DiscoverCard& c) { return c.saved; }));
}

TEST(DiscoverConnectors, OnlyListedAppsThatAreNotConnectedAreNamed) {
  const auto app = [](const char* slug, bool connected) {
    ConnectedApp a;
    a.slug = slug;
    a.connected = connected;
    return a;
  };
  const QList<ConnectedApp> apps{app("gmail", false), app("googlecalendar", false),
                                 app("googlecalendar", true)};
  // Apps still loading: nothing.
  EXPECT_TRUE(missingConnectorNames({"gmail"}, nullptr).isEmpty());
  // A later app with the same slug wins; unknown ids, the built-in browser and apps the list
  // lacks add nothing; repeats stay.
  EXPECT_EQ(missingConnectorNames(
                {"gmail", "google_calendar", "nope", "brivo_browser", "slack", "gmail"}, &apps),
            (QStringList{"Gmail", "Gmail"}));
  const QList<ConnectedApp> connected{app("gmail", true)};
  EXPECT_TRUE(missingConnectorNames({"gmail"}, &connected).isEmpty());
}

TEST(DiscoverShare, TheTextHasTwoParagraphsWithoutALinkAndThreeWithOne) {
  DiscoverIdea idea;
  idea.headline = "Plan a trip";
  idea.description = "Trains and a stay.";
  EXPECT_EQ(discoverShareText(idea),
            QString::fromUtf8("Look what Brivo can do! ✨\n\nPlan a trip — Trains and a stay."));
  idea.shareUrl = "https://x.example/i/1";
  EXPECT_TRUE(discoverShareText(idea).endsWith("stay.\n\nhttps://x.example/i/1"));
}

TEST(DiscoverEvents, WireTextsAndOnlyTheFieldsThatAreSet) {
  EXPECT_EQ(DiscoverEvent({DiscoverEventKind::tryIt, "i1", {}}).toJson().dump(),
            R"({"kind":"try","idea":"i1"})");
  EXPECT_EQ(DiscoverEvent({DiscoverEventKind::category, {}, "Work"}).toJson().dump(),
            R"({"kind":"category","category":"Work"})");
  EXPECT_EQ(DiscoverEvent({DiscoverEventKind::search, {}, {}}).toJson().dump(),
            R"({"kind":"search"})");
}

}  // namespace
