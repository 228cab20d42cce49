// The location vocabulary and the service's location endpoints, the latter over real HTTP.
#include <cmath>

#include "core/utils/json.h"
#include "features/location/data/location_api.h"
#include "places_fixture.h"

namespace {

// Checks the location value types on their own, then the client that carries them to the service.
// Distance, equality, JSON output and reply parsing run as plain or table-driven tests with no
// service behind them. The endpoint tests share a signed-in fixture: they take the API object from
// the container, await a call, and check the decoded answer, the request the fake service
// recorded, or both. Where a test needs a reply of a particular shape, it queues one before the
// call.
struct DistanceCase {
  const char* name;
  GeoPoint from;
  GeoPoint to;
  double km;
};

class GeoPointDistance : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(GeoPointDistance, IsTheHaversineDistanceBothWays) {
  const DistanceCase& c = GetParam();
  // The tolerance is five metres and the table is rounded to match. With a radius of 6371 km one
  // degree is about 111.1949 km, barely within 0.005 of the listed 111.19, so a tighter tolerance
  // needs more digits in the table.
  EXPECT_NEAR(c.from.kmTo(c.to), c.km, 0.005);
  EXPECT_DOUBLE_EQ(c.from.kmTo(c.to), c.to.kmTo(c.from));
}

std::vector<DistanceCase> distances() {
  return {
      {"same_point", {12.97, 77.64}, {12.97, 77.64}, 0},
      {"one_degree_along_the_equator", {0, 0}, {0, 1}, 111.19},
      {"one_degree_of_latitude", {0, 0}, {1, 0}, 111.19},
      // Half the Earth's circumference: h rounds to a hair above 1 and is clamped.
      {"antipodes", {0, 0}, {0, 180}, 20015.09},
      {"across_bengaluru", {12.9719, 77.6412}, {12.9352, 77.6245}, 4.464},
  };
}

// GoogleTest accepts only letters, digits and underscores in the names this lambda returns, and
// they must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Points, GeoPointDistance, ::testing::ValuesIn(distances()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GeoPoint, NotANumberStaysNotANumber) {
  // Comparisons with NaN are false, so a clamp such as std::min(1.0, h) would turn it into 1 and
  // report a point half the world away.
  EXPECT_TRUE(std::isnan(GeoPoint{std::nan(""), 0}.kmTo({0, 0})));
}

TEST(GeoPoint, EqualityIgnoresAccuracyAndTheJsonCarriesItOnlyWhenKnown) {
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ((GeoPoint{1, 2, 5.0}), (GeoPoint{1, 2, 80.0}));
  EXPECT_NE((GeoPoint{1, 2}), (GeoPoint{1, 2.5}));
  EXPECT_EQ(GeoPoint({12.5, 77}).toJson().dump(), R"({"lat":12.5,"lng":77.0})");
  EXPECT_EQ(GeoPoint({12.5, 77, 30}).toJson().dump(),
            R"({"lat":12.5,"lng":77.0,"accuracyM":30.0})");
}

struct ReportCase {
  const char* name;
  const char* reply;
  std::optional<LivePlace> place;
};

class LocationReportReply : public ::testing::TestWithParam<ReportCase> {};

TEST_P(LocationReportReply, ReadsANameOnlyWhenTheServiceHasOne) {
  // The parse result is dereferenced unchecked, so a reply added to the table has to be valid
  // JSON.
  EXPECT_EQ(LivePlace::fromJson(*parseJsonOrNull(GetParam().reply)), GetParam().place);
}

// Only a boolean true in hasLocation yields a place. Past that, reading is lenient: the label is
// trimmed, a missing city becomes empty, and a stale flag of the wrong type counts as false.
std::vector<ReportCase> reports() {
  return {
      {"named", R"({"hasLocation":true,"label":"  Indiranagar ","city":"Bengaluru","stale":false})",
       LivePlace{"Indiranagar", "Bengaluru", false, std::nullopt}},
      {"stale_not_a_boolean", R"({"hasLocation":true,"label":"Indiranagar","stale":"yes"})",
       LivePlace{"Indiranagar", "", false, std::nullopt}},
      {"has_location_false", R"({"hasLocation":false,"label":"Indiranagar"})", std::nullopt},
      {"has_location_missing", R"({"label":"Indiranagar"})", std::nullopt},
      {"has_location_as_text", R"({"hasLocation":"true","label":"Indiranagar"})", std::nullopt},
  };
}

INSTANTIATE_TEST_SUITE_P(Replies, LocationReportReply, ::testing::ValuesIn(reports()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LivePlace, IsUsableOnlyWithANameThatIsNotStale) {
  EXPECT_TRUE((LivePlace{"Indiranagar", "", false, {}}.isUsable()));
  // Built directly, this label never went through the trimming in fromJson, so isUsable has to
  // reject blank text itself.
  EXPECT_FALSE((LivePlace{"   ", "Bengaluru", false, {}}.isUsable()));
  EXPECT_FALSE((LivePlace{"Indiranagar", "", true, {}}.isUsable()));
  EXPECT_EQ(LivePlace{"Indiranagar"}.reportedFrom({1, 2}).point, (GeoPoint{1, 2}));
}

class LocationApiTest : public PlacesFixture {
 protected:
  void SetUp() override { startSignedIn(); }
  std::shared_ptr<LocationApi> api() { return container->read(locationApiProvider); }
};

TEST_F(LocationApiTest, ReportsTheFixAndReadsWhatTheServiceNamedIt) {
  const auto named = await(api()->report({FakePlaces::kHereLat, FakePlaces::kHereLng, 12}));
  ASSERT_TRUE(named);
  EXPECT_EQ(named->label, "Indiranagar");
  EXPECT_EQ(named->city, "Bengaluru");
  EXPECT_EQ(service.requestsTo("POST", "/v1/location")[0].body,
            R"({"lat":12.9719,"lng":77.6412,"accuracyM":12.0})");
  EXPECT_FALSE(await(api()->report({51.5, -0.12})));
}

TEST_F(LocationApiTest, SearchesWithItsParametersInOrderAndReadsTheSuggestions) {
  const auto found = await(api()->search("ba k&", GeoPoint{12.5, 77}, "s-1"));
  ASSERT_TRUE(found);
  const auto sent = service.requestsTo("GET", "/v1/maps/search");
  ASSERT_EQ(sent.size(), 1u);
  // Escaping the ampersand as %26 keeps it inside q; left raw, it would end the value and start
  // another parameter.
  EXPECT_EQ(sent[0].target, "/v1/maps/search?q=ba+k%26&session=s-1&lat=12.5&lng=77.0");

  const auto many = await(api()->search("ba", std::nullopt, "s-1"));
  ASSERT_TRUE(many);
  EXPECT_EQ(many->size(), 8);
  EXPECT_EQ(many->first().mainText, "Baker Street Cafe");
  // The request log keeps the earlier search, so this one is at index 1. Without a point, lat and
  // lng are left out altogether.
  EXPECT_EQ(service.requestsTo("GET", "/v1/maps/search")[1].target,
            "/v1/maps/search?q=ba&session=s-1");
}

struct SearchCase {
  const char* name;
  const char* reply;
  // Empty means the search answers nothing at all, which differs from 0, an answer with an empty
  // list.
  std::optional<int> count;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// base beside the fixture's.
class SearchReply : public LocationApiTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchReply, IsNoneWhenSearchIsOffAndDropsWhatIsNotAnObject) {
  service.enqueue("GET", "/v1/maps/search", FakeService::Response::json(200, GetParam().reply));
  const auto found = await(api()->search("ba", std::nullopt, "s"));
  // Has to be an ASSERT: once both sides agree, a found list guarantees there is a count to
  // dereference below.
  ASSERT_EQ(found.has_value(), GetParam().count.has_value());
  if (found) {
    EXPECT_EQ(found->size(), *GetParam().count);
  }
}

std::vector<SearchCase> searchReplies() {
  return {
      {"off_with_suggestions", R"({"enabled":false,"suggestions":[{"placeId":"a"}]})", {}},
      {"enabled_as_text", R"({"enabled":"true","suggestions":[]})", {}},
      {"on_without_suggestions", R"({"enabled":true})", 0},
      {"on_with_a_stray_entry", R"({"enabled":true,"suggestions":[{"placeId":"a"},7,"x"]})", 1},
  };
}

INSTANTIATE_TEST_SUITE_P(Replies, SearchReply, ::testing::ValuesIn(searchReplies()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocationApiTest, ResolvesAPickWithItsIdAsOneSegmentAndRefusesATextPin) {
  const auto baker = await(api()->details("place-baker", "s-2"));
  ASSERT_TRUE(baker);
  EXPECT_EQ(baker->address, "Baker Street Cafe, 100 Feet Road");
  EXPECT_DOUBLE_EQ(baker->lat, 12.9784);
  EXPECT_EQ(service.requestsTo("GET", "/v1/maps/place/place-baker")[0].target,
            "/v1/maps/place/place-baker?session=s-2");
  EXPECT_FALSE(await(api()->details("place-text-lat", "s-2")));

  // The reply is queued under the decoded path, while the recorded target keeps the slash as %2F,
  // which shows the id travelled as one segment.
  service.enqueue("GET", "/v1/maps/place/a/b",
                  FakeService::Response::json(200, R"({"lat":12,"lng":77,"address":"A"})"));
  const auto whole = await(api()->details("a/b", "s-2"));
  EXPECT_EQ(service.requests().back().target, "/v1/maps/place/a%2Fb?session=s-2");
  ASSERT_TRUE(whole);
  EXPECT_DOUBLE_EQ(whole->lat, 12.0);
}

}  // namespace
