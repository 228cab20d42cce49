/*
 * Feeds literal JSON replies to the readers of Profile, WorldArea and World and compares the
 * records that come out with what should survive the reading. The parameterised suites pin how one
 * number is read, while the plain tests cover whole replies with blank, missing and wrongly typed
 * entries. Nothing here needs a service, a clock or an event loop: text goes through parse into
 * fromJson, and the result is checked directly. The last test covers the rounding from a unit's
 * stored confidence to its percent.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "core/utils/json.h"
#include "features/profile/domain/profile.h"

namespace {

Json parse(const char* text) { return Json::parse(text); }

struct UnderstandingCase {
  const char* json;
  int expected;
};

// GoogleTest finds this overload by the type's namespace, so it has to stay beside the struct. A
// failing case is then named by its JSON.
void PrintTo(const UnderstandingCase& c, std::ostream* os) { *os << c.json; }

class UnderstandingReading : public ::testing::TestWithParam<UnderstandingCase> {};

TEST_P(UnderstandingReading, IsAWholePercentInsideTheRange) {
  EXPECT_EQ(Profile::fromJson(parse(GetParam().json)).understanding, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Replies, UnderstandingReading,
                         ::testing::Values(UnderstandingCase{R"({"understanding":140})", 100},
                                           UnderstandingCase{R"({"understanding":-5})", 0},
                                           UnderstandingCase{R"({"understanding":72.9})", 72},
                                           UnderstandingCase{R"({"understanding":"73"})", 73},
                                           UnderstandingCase{R"({"understanding":"lots"})", 0},
                                           UnderstandingCase{R"({})", 0},
                                           UnderstandingCase{R"([1,2])", 0}));

TEST(ProfileReading, KeepsTheTrimmedSummaryAndDropsWhatItDoesNotShow) {
  const Profile profile = Profile::fromJson(parse(
      R"({"summary":"  Likes quiet trains.\n","understanding":41,"counts":7,
          "learned":[{"id":"m1","text":"x"},{"id":"","text":"y"}]})"));
  EXPECT_EQ(profile, (Profile{"Likes quiet trains.", 41}));
}

struct ConfidenceCase {
  const char* json;
  double expected;
};

void PrintTo(const ConfidenceCase& c, std::ostream* os) { *os << c.json; }

class ConfidenceReading : public ::testing::TestWithParam<ConfidenceCase> {};

TEST_P(ConfidenceReading, IsANumberInsideZeroToOne) {
  const WorldArea area = WorldArea::fromJson(parse(GetParam().json));
  // Stops the test before units[0] would index into an empty list.
  ASSERT_EQ(area.units.size(), 1);
  EXPECT_DOUBLE_EQ(area.units[0].confidence, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ConfidenceReading,
    ::testing::Values(
        ConfidenceCase{R"({"key":"a","units":[{"statement":"s","confidence":1.3}]})", 1.0},
        ConfidenceCase{R"({"key":"a","units":[{"statement":"s","confidence":-0.2}]})", 0.0},
        // A numeric text is not a number.
        ConfidenceCase{R"({"key":"a","units":[{"statement":"s","confidence":"0.8"}]})", 0.0},
        ConfidenceCase{R"({"key":"a","units":[{"statement":"s","confidence":1}]})", 1.0},
        ConfidenceCase{R"({"key":"a","units":[{"statement":"s"}]})", 0.0}));

TEST(WorldReading, SortsUnitsByConfidenceAndDropsWhatCannotBeShown) {
  const World world = World::fromJson(parse(R"({"areas":[
      {"key":"food","title":"Food","summary":"  Eats out  ",
       "tags":[{"label":" Vegetarian ","icon":"leaf"},{"label":"  "},{"label":"Spicy"}],
       "affinity":["  Green Cafe ","   ",7],
       "units":[{"statement":"low","confidence":0.4},
                {"statement":"  ","confidence":0.99},
                {"statement":"high","confidence":0.9,
                 "memories":[{"id":"m1","text":" as said "},{"id":"","text":"no id"},
                             {"id":2,"text":"numeric id"}]},
                {"statement":"mid","confidence":0.6}]},
      {"title":"No key"},
      {"key":"","title":"Empty key"},
      "not an area",
      {"key":"travel","title":"Travel"}]})"));
  // Of the five entries only "food" and "travel" stay; a missing key, an empty key and a plain
  // string each cost the entry its place, but not its neighbours.
  ASSERT_EQ(world.areas.size(), 2);
  const WorldArea& food = world.areas[0];
  EXPECT_EQ(food.summary, "Eats out");
  // Labels are trimmed and a blank one drops its tag. "Spicy" came without an icon and gets "tag".
  EXPECT_EQ(food.tags, (QList<WorldTag>{{"Vegetarian", "leaf"}, {"Spicy", "tag"}}));
  // The number 7 is kept as text; only the blank entry goes.
  EXPECT_EQ(food.affinity, (QStringList{"Green Cafe", "7"}));
  QStringList order;
  for (const LearningUnit& unit : food.units) order << unit.statement;
  // The unit at 0.99 has a blank statement and is dropped, so 0.9 leads, followed by 0.6 and 0.4.
  EXPECT_EQ(order, (QStringList{"high", "mid", "low"}));
  // The memory with an empty id is dropped, while the numeric id 2 is kept and turned into text.
  ASSERT_EQ(food.units[0].memories.size(), 2);
  EXPECT_EQ(food.units[0].memories[0].text, " as said ");  // evidence is quoted as it came
  EXPECT_EQ(food.units[0].memories[1].id, "2");
  // No date: the epoch, which the screens show as no time.
  EXPECT_EQ(food.units[0].memories[0].createdAt.toMSecsSinceEpoch(), 0);
  EXPECT_FALSE(world.areas[1].known());
}

TEST(WorldReading, PutsKnownAreasFirstAndFindsAnAreaByItsExactKey) {
  const World world = World::fromJson(parse(R"({"areas":[
      {"key":"travel"},
      {"key":"food","units":[{"statement":"s","confidence":0.5}]},
      {"key":"money"},
      {"key":"work","units":[{"statement":"s"}]}]})"));
  QStringList keys;
  for (const WorldArea& area : world.ordered()) keys << area.key;
  // Areas with units move to the front and each group keeps the reply's order: food before work,
  // then travel before money. The unit in "work" has no confidence, yet it still makes the area
  // known.
  EXPECT_EQ(keys, (QStringList{"food", "work", "travel", "money"}));
  ASSERT_TRUE(world.area("food"));
  EXPECT_TRUE(world.area("food")->known());
  EXPECT_FALSE(world.area("Food"));
  EXPECT_FALSE(World::fromJson(parse("[]")).area("food"));
}

TEST(LearningUnit, PercentRoundsHalvesAwayFromZero) {
  LearningUnit unit;
  // 0.125 has an exact binary form, so 12.5 is a true half; rounding halves to even would give 12
  // instead of 13. At the low end 0.004 is 0.4 percent and falls to 0.
  for (const auto& [confidence, percent] :
       std::vector<std::pair<double, int>>{{0.125, 13}, {0.82, 82}, {0.004, 0}, {1.0, 100}}) {
    unit.confidence = confidence;
    EXPECT_EQ(unit.percent(), percent) << confidence;
  }
}

}  // namespace
